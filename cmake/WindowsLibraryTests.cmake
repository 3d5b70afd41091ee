# The library tests that need no display, built as Windows programs beside the desktop program
# (preset windows64-program) and run by CTest under wine64. Included by WindowsProgram.cmake
# before the libraries' folders, so that zeredira_add_test there knows the list too; the tests'
# targets name libraries defined later, which CMake resolves at the end.
#
# GoogleTest and GoogleMock come from Debian's own source (package googletest), built with this
# toolchain. Every test of a run shares one Wine prefix, which the run makes first and removes
# last (the fixture wine_prefix); Wine runs many programs in one prefix side by side, so the
# tests can run in parallel (ctest -j).

# The suites that run under wine64, and the test folders that declare them: the one list. A case
# whose subject Windows lacks skips there with its reason (testsupport/SkipOnWindows.h).
set(ZEREDIRA_WINDOWS_LIBRARY_TESTS
  number_text_tests
  ibi_data_element_tests
  localization_handler_tests
  text_table_tests
  files_sdf_csv_tests
  files_text_tests
  files_zip_tests
  files_hvx_tests
  files_thread_tests
  hvm_debug_tests
  webservice_front_tests
  webservice_conversion_tests
  webservice_encoding_tests
  webservice_failure_cause_tests
  webservice_file_record_tests
  webservice_operation_tests
  webservice_unserved_operation_tests
  webservice_upload_tests
  webservice_worker_tests
  dbapi_tests
  platform_time_tests
  platform_folder_tests
  platform_core_tests
  platform_os_tests
  tcommon_tests)
set(zeredira_windows_library_test_dirs
  uploader/shell/common/tests
  uploader/shell/texts/tests
  uploader/files/tests
  uploader/webservice/tests
  uploader/shell/options/tests)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(target gtest gtest_main gmock gmock_main)
  target_compile_options(${target} PRIVATE -w)
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endforeach()

enable_testing()
# Each test program runs under wine64 in the run's prefix, and finds the DLLs (Qt, OpenSSL, the
# compiler's runtime) and openssl.exe in their folders through WINEPATH.
set(ZEREDIRA_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
string(REPLACE ";" ":" zeredira_wine_dll_dirs "${ZEREDIRA_WINDOWS_DLL_DIRS};${ZEREDIRA_WINDOWS_LIB_openssl}/bin")
set(CMAKE_CROSSCOMPILING_EMULATOR
  bash ${PROJECT_SOURCE_DIR}/testsupport/windows/run_under_wine.sh ${ZEREDIRA_WINE_PREFIX} ${zeredira_wine_dll_dirs})
set(ZEREDIRA_TEST_FIXTURES wine_prefix)
# The tests' own sources at -O2: GCC 12's -O3 inlining reports tables of strings
# in them as maybe uninitialized and overlapping copies that cannot happen (-Wmaybe-uninitialized,
# -Wrestrict). The libraries under test keep the program's -O3.
set(ZEREDIRA_TEST_COMPILE_OPTIONS -O2)

foreach(dir ${zeredira_windows_library_test_dirs})
  add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${CMAKE_BINARY_DIR}/windows-tests/${dir})
endforeach()
# The prefix's code page is 1252 (C.UTF-8) whatever the host's locale, and the user's temporary
# folder is named in letters outside it.
set(prefix_script ${PROJECT_SOURCE_DIR}/testsupport/windows/wine_prefix.sh)
add_test(NAME wine_prefix_make COMMAND bash ${prefix_script} make ${ZEREDIRA_WINE_PREFIX} C.UTF-8 Дмитрий)
add_test(NAME wine_prefix_remove COMMAND bash ${prefix_script} remove ${ZEREDIRA_WINE_PREFIX})
set_tests_properties(wine_prefix_make PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 180)
set_tests_properties(wine_prefix_remove PROPERTIES FIXTURES_CLEANUP wine_prefix)

# The suites of paths and names run again in a prefix of code page 1251, which lacks "č" and
# "ä", with the temporary folder C:\users\Čoarvi\Temp: every path reaches the system whole.
set(cyrillic_prefix ${CMAKE_BINARY_DIR}/wine-prefix-1251)
add_test(NAME wine_prefix_1251_make COMMAND bash ${prefix_script} make ${cyrillic_prefix} ru_RU.UTF-8 Čoarvi)
add_test(NAME wine_prefix_1251_remove COMMAND bash ${prefix_script} remove ${cyrillic_prefix})
set_tests_properties(wine_prefix_1251_make PROPERTIES FIXTURES_SETUP wine_prefix_1251 TIMEOUT 180)
set_tests_properties(wine_prefix_1251_remove PROPERTIES FIXTURES_CLEANUP wine_prefix_1251)
foreach(suite platform_os_tests tcommon_tests files_zip_tests files_text_tests files_sdf_csv_tests files_hvx_tests)
  add_test(NAME ${suite}_cp1251
    COMMAND bash ${PROJECT_SOURCE_DIR}/testsupport/windows/run_under_wine.sh ${cyrillic_prefix}
            ${zeredira_wine_dll_dirs} $<TARGET_FILE:${suite}>)
  set_tests_properties(${suite}_cp1251 PROPERTIES
    FIXTURES_REQUIRED wine_prefix_1251 TIMEOUT 300
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZEREDIRA_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
endforeach()
unset(cyrillic_prefix)
unset(prefix_script)
# A test program that crashes fails at once rather than waiting for its time-out.
add_executable(crashing_program ${PROJECT_SOURCE_DIR}/testsupport/windows/CrashingProgram.cpp)
string(REPLACE ";" ":" dll_dirs "${ZEREDIRA_WINDOWS_DLL_DIRS}")
add_test(NAME wine_crash_ends_at_once
  COMMAND bash ${PROJECT_SOURCE_DIR}/testsupport/windows/crash_ends_at_once.sh ${ZEREDIRA_WINE_PREFIX}
    ${dll_dirs} $<TARGET_FILE:crashing_program>)
set_tests_properties(wine_crash_ends_at_once PROPERTIES FIXTURES_REQUIRED wine_prefix)
unset(dll_dirs)

# The test support the listed suites link, as testsupport/CMakeLists.txt splits it; the parts
# that only Linux can run (namespaces, emulated USB) are not built here; a test run in a child
# process has its Windows form.
# The loopback analysis service is built only for the tests that link it.
add_subdirectory(${PROJECT_SOURCE_DIR}/simulators/service ${CMAKE_BINARY_DIR}/simulators/service EXCLUDE_FROM_ALL)
set(support ${PROJECT_SOURCE_DIR}/testsupport)
# A test run in a child process is started through Qt here.
add_library(test_support_plain STATIC EXCLUDE_FROM_ALL ${support}/ChildProcessWindows.cpp ${support}/ChildTestReport.cpp
  ${support}/TemporaryFolderWindows.cpp)
target_include_directories(test_support_plain PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(test_support_plain PUBLIC Qt6::Core)
add_library(test_support STATIC EXCLUDE_FROM_ALL ${support}/TestCertificates.cpp ${support}/Waiting.cpp
  ${support}/WaitingPipeWindows.cpp)
target_link_libraries(test_support PUBLIC test_support_plain)
add_library(test_support_service STATIC EXCLUDE_FROM_ALL
  ${support}/AssociationData.cpp ${support}/LoopbackHttpProxy.cpp ${support}/LoopbackService.cpp
  ${support}/SampleAccounts.cpp)
target_link_libraries(test_support_service PUBLIC test_support analysis_service uploader_webservice zeredira_platform_os)
add_library(test_support_zip STATIC EXCLUDE_FROM_ALL ${support}/ZipFixture.cpp)
target_link_libraries(test_support_zip PUBLIC test_support PRIVATE uploader_files PkgConfig::MINIZIP ZLIB::ZLIB)
add_library(test_support_event_loop_main STATIC EXCLUDE_FROM_ALL ${support}/EventLoopMain.cpp)
target_link_libraries(test_support_event_loop_main PUBLIC test_support GTest::gtest)
add_library(test_support_hvx STATIC EXCLUDE_FROM_ALL ${support}/HvxCatalogue.cpp)
target_link_libraries(test_support_hvx PUBLIC test_support_zip uploader_files)
# A writer killed mid-write is this test program again, ended by TerminateProcess.
add_library(test_support_parts STATIC EXCLUDE_FROM_ALL ${support}/AbandonedParts.cpp ${support}/FailingDiskWindows.cpp
  ${support}/LackingFileSystemWindows.cpp ${support}/PartWriterKillWindows.cpp
  ${support}/RecordedDiskSteps.cpp)
target_link_libraries(test_support_parts PUBLIC test_support uploader_files GTest::gtest)
add_library(test_support_options STATIC EXCLUDE_FROM_ALL ${support}/OptionsEngines.cpp ${support}/OptionsEnginesWindows.cpp)
target_link_libraries(test_support_options PUBLIC test_support uploader_options uploader_options_sqlite)
unset(support)
