# Precompiled headers for the tests and the libraries. Most of a source's compile time goes to
# Qt's, GoogleTest's and the standard library's headers, so each test and each library of several
# sources reuses one of three precompiled sets, chosen by the richest of what it links: Qt Widgets,
# else Qt Core, else neither. Each set is built once by a small target that is compiled like the
# targets of its kind (an executable for the tests, a static library for the libraries, linking the
# same libraries, so the same definitions); a set the compiler cannot use is reported by
# -Winvalid-pch and the target then compiles without it.

set(zeredira_test_headers_plain
  <gmock/gmock.h> <gtest/gtest.h>
  <chrono> <filesystem> <functional> <map> <memory> <optional> <string> <thread> <vector>)
set(zeredira_test_headers_core ${zeredira_test_headers_plain}
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QObject> <QProcess>
  <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer>)
set(zeredira_test_headers_widgets ${zeredira_test_headers_core}
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QMenu> <QPushButton>
  <QTableWidget> <QTest> <QToolButton> <QWidget>)

set(zeredira_library_headers_plain
  <algorithm> <chrono> <cstdint> <cstring> <functional> <map> <memory> <mutex> <optional> <set>
  <string> <thread> <vector>)
set(zeredira_library_headers_core ${zeredira_library_headers_plain}
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QObject> <QString>
  <QStringList> <QTimer>)
set(zeredira_library_headers_widgets ${zeredira_library_headers_core}
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QMenu> <QProgressBar>
  <QPushButton> <QTableWidget> <QToolButton> <QWidget>)
# A library of fewer C++ sources compiles faster parsing the headers than loading a set.
set(zeredira_library_pch_min_sources 3)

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

# The kind of set for `target`: widgets, core or plain, or "" when it has C sources (the sets are
# C++ only).
function(zeredira_precompiled_kind target out)
  get_target_property(sources ${target} SOURCES)
  set(c_sources ${sources})
  list(FILTER c_sources INCLUDE REGEX "\\.c$")
  if(c_sources)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(closure)
  zeredira_usage_closure(${target} closure)
  if(Qt6::Widgets IN_LIST closure)
    set(${out} widgets PARENT_SCOPE)
  elseif(Qt6::Core IN_LIST closure)
    set(${out} core PARENT_SCOPE)
  else()
    set(${out} plain PARENT_SCOPE)
  endif()
endfunction()

# Adds to `out` every library target defined in `dir` and below.
function(zeredira_library_targets dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC|SHARED|MODULE|OBJECT)_LIBRARY$")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    zeredira_library_targets(${subdir} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(zeredira_precompile_library_headers)
  set(libraries)
  zeredira_library_targets(${PROJECT_SOURCE_DIR} libraries)
  set(source ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
  add_library(zeredira_library_pch_plain STATIC ${source})
  target_link_libraries(zeredira_library_pch_plain PRIVATE Threads::Threads)
  add_library(zeredira_library_pch_core STATIC ${source})
  target_link_libraries(zeredira_library_pch_core PRIVATE Qt6::Core)
  add_library(zeredira_library_pch_widgets STATIC ${source})
  target_link_libraries(zeredira_library_pch_widgets PRIVATE Qt6::Widgets)
  foreach(kind plain core widgets)
    target_precompile_headers(zeredira_library_pch_${kind} PRIVATE ${zeredira_library_headers_${kind}})
  endforeach()

  foreach(library ${libraries})
    get_target_property(sources ${library} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH sources count)
    get_target_property(automoc ${library} AUTOMOC)
    if(automoc)
      math(EXPR count "${count} + 1")
    endif()
    if(count LESS zeredira_library_pch_min_sources)
      continue()
    endif()
    # A set serves only targets compiled with its symbol visibility.
    get_target_property(visibility ${library} CXX_VISIBILITY_PRESET)
    get_target_property(options ${library} COMPILE_OPTIONS)
    if(visibility OR options MATCHES "-fvisibility")
      continue()
    endif()
    zeredira_precompiled_kind(${library} kind)
    if(kind)
      target_precompile_headers(${library} REUSE_FROM zeredira_library_pch_${kind})
    endif()
  endforeach()
endfunction()

function(zeredira_precompile_test_headers)
  get_property(tests GLOBAL PROPERTY ZEREDIRA_TESTS)
  if(NOT tests)
    return()
  endif()
  # QtTest defines each test's own source and build folders, for QFINDTESTDATA, which the tests
  # do not use; with them one set could serve only one folder's tests.
  set_property(TARGET Qt6::Test PROPERTY INTERFACE_COMPILE_DEFINITIONS QT_TESTLIB_LIB)
  set(source ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaders.cpp)
  add_executable(zeredira_test_pch_plain ${source})
  target_link_libraries(zeredira_test_pch_plain PRIVATE GTest::gmock GTest::gtest_main)
  add_executable(zeredira_test_pch_core ${source})
  target_link_libraries(zeredira_test_pch_core PRIVATE Qt6::Core GTest::gmock GTest::gtest_main)
  add_executable(zeredira_test_pch_widgets ${source})
  target_link_libraries(zeredira_test_pch_widgets PRIVATE Qt6::Widgets Qt6::Test GTest::gmock GTest::gtest_main)
  foreach(kind plain core widgets)
    target_precompile_headers(zeredira_test_pch_${kind} PRIVATE ${zeredira_test_headers_${kind}})
    zeredira_test_sanitizer_options(zeredira_test_pch_${kind})
  endforeach()

  foreach(test ${tests})
    zeredira_precompiled_kind(${test} kind)
    # The widgets set includes <QTest>: a test without QtTest gets the core set.
    if(kind STREQUAL "widgets")
      set(closure)
      zeredira_usage_closure(${test} closure)
      if(NOT Qt6::Test IN_LIST closure)
        set(kind core)
      endif()
    endif()
    if(kind)
      target_precompile_headers(${test} REUSE_FROM zeredira_test_pch_${kind})
    endif()
  endforeach()
endfunction()
