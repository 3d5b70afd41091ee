# TCommon, the trace log and the platform pieces under them.
find_package(Boost 1.74 REQUIRED COMPONENTS regex)

target_sources(uploader_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TCommon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/HVMDebug.cpp)
target_link_libraries(uploader_shell PUBLIC zeredira_platform_core Boost::regex)

# Builds with -DZEREDIRA_TRACE_LOG=ON create every HVMDebug enabled.
option(ZEREDIRA_TRACE_LOG "Enable the HVMDebug trace log in every instance" OFF)
if(ZEREDIRA_TRACE_LOG)
  target_compile_definitions(uploader_shell PRIVATE ZEREDIRA_TRACE_LOG_ENABLED=1)
endif()

zeredira_add_test(tcommon_tests SANITIZE
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/TCommonClockTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TCommonTextTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/TCommonFoldersTest.cpp
  LIBS uploader_shell)

zeredira_add_test(hvm_debug_tests SANITIZE
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/HVMDebugTest.cpp
  LIBS uploader_shell)

zeredira_add_benchmark(common_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/common_bench.cpp
  LIBS uploader_shell)
