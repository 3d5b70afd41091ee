# The Windows program's own windows under wine64, driven by the ui-script plugin: the options
# dialog's OK stored and read back after a restart, a kill while OK is being stored, and pictures
# of the windows under the windows platform on Xvfb, checked for clipped texts.
target_sources(zeredira_uiscript PRIVATE
  ${PROJECT_SOURCE_DIR}/testsupport/uiscript/ControlSteps.cpp
  ${PROJECT_SOURCE_DIR}/testsupport/uiscript/ScreenshotStep.cpp
  ${PROJECT_SOURCE_DIR}/testsupport/uiscript/SyncPause.cpp
  ${PROJECT_SOURCE_DIR}/testsupport/TextFit.cpp)

set(options_dialog_test ${PROJECT_SOURCE_DIR}/uploader/program/tests/windows/options_dialog_wine_test.py)
foreach(case ok-restart kill-at-ok)
  add_test(NAME program_options_${case}_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${options_dialog_test} ${case}
            ${CMAKE_BINARY_DIR}/deploy ${CMAKE_BINARY_DIR}/uiscript ${PROJECT_SOURCE_DIR})
endforeach()

add_test(NAME program_screenshots_wine_tests
  COMMAND ${ZEREDIRA_HOST_PYTHON} ${PROJECT_SOURCE_DIR}/uploader/program/tests/windows/screenshots_wine_test.py
          ${CMAKE_BINARY_DIR}/deploy ${CMAKE_BINARY_DIR}/uiscript ${PROJECT_SOURCE_DIR}
          ${CMAKE_BINARY_DIR}/screenshots)
