# The options dialog, the about box and the automatic update with its installer download (libcurl).
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)

target_sources(uploader_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/OptionsAccess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionsEditor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFormOption.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ProductPicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HttpsDownload.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InstallerFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TDownloadThread.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFormAutomaticUpdate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TFormAbout.cpp)
target_link_libraries(uploader_shell PUBLIC CURL::libcurl)

zeredira_add_test(options_editor_tests SANITIZE
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/OptionsEditorTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/InstallerFileTest.cpp
  LIBS uploader_shell)

zeredira_add_test(option_window_tests NO_MAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/TFormOptionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TFormAboutTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/OptionScreenshotTest.cpp
  LIBS uploader_shell vcl_test_main Qt6::Test)
if(TARGET option_window_tests)
  target_compile_definitions(option_window_tests PRIVATE SCREENSHOT_DIR="${CMAKE_BINARY_DIR}/screenshots")
endif()

# Runs a loopback https server with a certificate authority made by the openssl tool.
zeredira_add_test(automatic_update_tests NO_MAIN
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/LoopbackHttpsServer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TestCertificates.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/HttpsDownloadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TFormAutomaticUpdateTest.cpp
  LIBS uploader_shell vcl_test_main Qt6::Test OpenSSL::SSL OpenSSL::Crypto)
