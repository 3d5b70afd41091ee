# The localized controls, the message box, the progress window, the image button, the time entry
# control and TCommon's window helpers, on the window layer; a demo program that shows each of them.
target_sources(uploader_shell PRIVATE
  LocalizedControls.cpp
  MessageBoxScript.cpp
  TFormHVMDialog.cpp
  TFormProgress.cpp
  THVMTimePicker.cpp
  TCommonWindowHelpers.cpp
  TImageButton.cpp)
target_link_libraries(uploader_shell PUBLIC zeredira_vcl)

zeredira_add_test(shell_dialog_tests NO_MAIN
  SOURCES
    tests/LocalizedControlsTest.cpp
    tests/TFormHVMDialogTest.cpp
    tests/TFormProgressTest.cpp
    tests/TImageButtonTest.cpp
    tests/THVMTimePickerTest.cpp
    tests/TCommonWindowHelpersTest.cpp
  LIBS uploader_shell vcl_test_main Qt6::Test)

zeredira_add_test(shell_dialog_screenshots NO_MAIN
  SOURCES tests/ScreenshotTest.cpp demo/DialogGallery.cpp
  LIBS uploader_shell vcl_test_main Qt6::Test)
if(TARGET shell_dialog_screenshots)
  target_include_directories(shell_dialog_screenshots PRIVATE ${CMAKE_CURRENT_LIST_DIR}/demo)
  target_compile_definitions(shell_dialog_screenshots PRIVATE SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()

if(NOT ZEREDIRA_SANITIZE)
  add_executable(dialog_demo demo/DialogDemo.cpp demo/DialogGallery.cpp)
  target_link_libraries(dialog_demo PRIVATE uploader_shell)
  set_target_properties(dialog_demo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()
