# Start-up and shutdown, and the main window. The program's connection of the main window to the
# other subsystems lives in uploader_program, which the program links.
target_sources(uploader_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/LanguageFlags.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Startup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TerminationSignals.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TextWithValue.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFormMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UnattendedPrompts.cpp)

add_library(uploader_program STATIC
  ${CMAKE_CURRENT_LIST_DIR}/program/DesktopProgram.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/ProgramNeighbours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/program/ProgramWindows.cpp)
target_link_libraries(uploader_program PUBLIC uploader_shell)

zeredira_add_test(startup_tests NO_MAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/StartupTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/ProgramWindowsTest.cpp
  LIBS uploader_program vcl_test_main Qt6::Test)

zeredira_add_test(main_window_tests NO_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/TFormMainTest.cpp
  LIBS uploader_shell vcl_test_main Qt6::Test)

zeredira_add_test(main_window_screenshots NO_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/MainWindowScreenshotTest.cpp
  LIBS uploader_shell vcl_test_main Qt6::Test)
if(TARGET main_window_screenshots)
  target_compile_definitions(main_window_screenshots PRIVATE SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()

# Starts the real program binary.
if(TARGET startup_tests AND NOT ZEREDIRA_SANITIZE)
  zeredira_add_test(program_process_tests
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/ProgramProcessTest.cpp
    LIBS uploader_shell)
  add_dependencies(program_process_tests uploader zeredira-create-options-db)
  target_compile_definitions(program_process_tests PRIVATE
    UPLOADER_BINARY="$<TARGET_FILE:uploader>")
endif()
