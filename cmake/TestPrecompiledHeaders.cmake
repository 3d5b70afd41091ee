# Precompiled headers for the tests. Most of a test's compile time goes to GoogleTest's and Qt's
# headers, so each test reuses one of three precompiled sets, chosen by the richest of what it
# links: Qt Widgets, else Qt Core, else neither. Each set is built once by a small target that is
# compiled like the tests of its kind (the same libraries, so the same definitions); a set the
# compiler cannot use is reported by -Winvalid-pch and the test then compiles without it.

set(zeredira_test_headers_plain
  <gmock/gmock.h> <gtest/gtest.h>
  <chrono> <filesystem> <functional> <map> <memory> <optional> <string> <thread> <vector>)
set(zeredira_test_headers_core ${zeredira_test_headers_plain}
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QObject> <QProcess>
  <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer>)
set(zeredira_test_headers_widgets ${zeredira_test_headers_core}
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QMenu> <QPushButton>
  <QTableWidget> <QTest> <QToolButton> <QWidget>)

# Adds to `out` the targets that `target` passes its usage requirements on to (those it links
# other than link-only), depth first.
function(zeredira_usage_closure target out)
  set(seen ${${out}})
  if(NOT TARGET ${target} OR target IN_LIST seen)
    return()
  endif()
  list(APPEND seen ${target})
  get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(links ${target} LINK_LIBRARIES)
  endif()
  foreach(link ${links})
    if(NOT link MATCHES "^\\$<" AND TARGET ${link})
      get_target_property(aliased ${link} ALIASED_TARGET)
      if(aliased)
        set(link ${aliased})
      endif()
      set(${out} ${seen})
      zeredira_usage_closure(${link} ${out})
      set(seen ${${out}})
    endif()
  endforeach()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(zeredira_precompile_test_headers)
  get_property(tests GLOBAL PROPERTY ZEREDIRA_TESTS)
  if(NOT tests)
    return()
  endif()
  # QtTest defines each test's own source and build folders, for QFINDTESTDATA, which the tests
  # do not use; with them one set could serve only one folder's tests.
  set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
  set(source ${PROJECT_SOURCE_DIR}/cmake/TestPrecompiledHeaders.cpp)
  add_executable(zeredira_test_pch_plain ${source})
  target_link_libraries(zeredira_test_pch_plain PRIVATE GTest::gmock GTest::gtest_main)
  add_executable(zeredira_test_pch_core ${source})
  target_link_libraries(zeredira_test_pch_core PRIVATE Qt6::Core GTest::gmock GTest::gtest_main)
  add_executable(zeredira_test_pch_widgets ${source})
  target_link_libraries(zeredira_test_pch_widgets PRIVATE Qt6::Widgets Qt6::Test GTest::gmock GTest::gtest_main)
  foreach(kind plain core widgets)
    target_precompile_headers(zeredira_test_pch_${kind} PRIVATE ${zeredira_test_headers_${kind}})
  endforeach()

  foreach(test ${tests})
    # The sets are C++ only; a test with C sources (a header's C check) compiles without them.
    get_target_property(sources ${test} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.c$")
    if(sources)
      continue()
    endif()
    set(closure)
    zeredira_usage_closure(${test} closure)
    if(Qt6::Widgets IN_LIST closure)
      set(kind widgets)
    elseif(Qt6::Core IN_LIST closure)
      set(kind core)
    else()
      set(kind plain)
    endif()
    target_precompile_headers(${test} REUSE_FROM zeredira_test_pch_${kind})
  endforeach()
endfunction()
