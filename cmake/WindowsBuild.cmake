# The Windows build (presets windows and windows64): the two drivers and the plug-in library,
# each a DLL with exactly its exports and no runtime DLL of the compiler beside it, and the
# Windows test programs that the Wine tests run. The desktop program is not built: Debian has
# no Windows build of Qt.
enable_language(RC)
include(WindowsExports)
find_package(Threads REQUIRED)

add_link_options(-static -static-libgcc -static-libstdc++)
# The C99 printf family (%zu and friends) of mingw, not the system runtime's older one; and
# mingw's localtime_r and gmtime_r.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0601
                        __USE_MINGW_ANSI_STDIO=1 _POSIX_THREAD_SAFE_FUNCTIONS)

# Programs and DLLs side by side, so that the test programs load the libraries they import.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# The Wine tests run the Linux simulators of a Linux build of this tree.
set(ZEREDIRA_LINUX_BUILD_DIR ${PROJECT_SOURCE_DIR}/build/asan CACHE PATH
  "Linux build folder whose simulators the Wine tests start")
set(ZEREDIRA_HOST_PYTHON /usr/bin/python3 CACHE FILEPATH "Python with the pefile module")
# wine64 runs only 64-bit programs here: the Wine tests belong to the x86_64 build.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ZEREDIRA_WINE_TESTS ON)
endif()
enable_testing()

foreach(dir HW2Driver hmoordrv platform/os platform/pluginkit Plugin)
  add_subdirectory(${dir})
endforeach()

# The shipped DLLs carry no symbols and no debug information (the compiler's static runtime
# brings its own); their export tables stay. The test programs keep theirs.
foreach(dll HW2Driver hmoordrv npHavelmoorUploaderPlugin)
  target_link_options(${dll} PRIVATE -s)
endforeach()

# The static checks of the DLLs run in both builds (Debian's python3 carries python3-pefile).
add_test(NAME windows_exports
  COMMAND ${ZEREDIRA_HOST_PYTHON} ${PROJECT_SOURCE_DIR}/testsupport/windows/check_exports.py ${CMAKE_BINARY_DIR}/bin)
