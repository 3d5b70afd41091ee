# The desktop program for Windows x86_64 (preset windows64-program): uploader.exe over Qt and the
# other libraries that scripts/windows-libs.sh builds from Debian's sources into a cache outside
# the checkout, the two driver DLLs, and a deploy folder that runs as it is on a Windows machine.
enable_language(RC)
include(DebianSources)
include(WindowsExports)
find_package(Threads REQUIRED)

# The Qt DLLs link the compiler's runtime as DLLs; the program does too, and the deploy step puts
# them beside it. The drivers keep their static runtime, as in the DLL builds.
# zlib's 64-bit offsets (crc32_combine64) as on Linux.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE _WIN32_WINNT=0x0601
                        __USE_MINGW_ANSI_STDIO=1 _POSIX_THREAD_SAFE_FUNCTIONS _LARGEFILE64_SOURCE=1
                        _LFS64_LARGEFILE=1)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Each library's install prefix, as the cache's script names it for the sources' versions and
# this toolchain (building what is missing first).
include(WindowsLibs)
foreach(name qt6-base openssl curl xerces-c boost-regex sqlite3 gsoap)
  string(REPLACE "-" "_" variable ${name})
  set(windows_${variable} ${ZEREDIRA_WINDOWS_LIB_${variable}})
endforeach()

# Qt with the host's own tools (moc, rcc, uic) of the same version, which WindowsLibs names.
list(PREPEND CMAKE_PREFIX_PATH ${windows_qt6_base} ${windows_curl} ${windows_xerces_c})
list(PREPEND CMAKE_FIND_ROOT_PATH ${windows_qt6_base} ${windows_curl} ${windows_xerces_c} ${windows_openssl})
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network)
add_compile_definitions(QT_NO_KEYWORDS)

set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
set(OPENSSL_ROOT_DIR ${windows_openssl})
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED CONFIG)
find_package(XercesC REQUIRED)

# The libraries Linux finds through pkg-config or its own packages, under the same target names.
add_library(Boost::regex STATIC IMPORTED GLOBAL)
set_target_properties(Boost::regex PROPERTIES
  IMPORTED_LOCATION ${windows_boost_regex}/lib/libboost_regex.a
  INTERFACE_INCLUDE_DIRECTORIES ${windows_boost_regex}/include)
add_library(Boost::headers INTERFACE IMPORTED GLOBAL)
set_target_properties(Boost::headers PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${windows_boost_regex}/include)

add_library(zeredira_sqlite STATIC IMPORTED GLOBAL)
set_target_properties(zeredira_sqlite PROPERTIES
  IMPORTED_LOCATION ${windows_sqlite3}/lib/libsqlite3.a
  INTERFACE_INCLUDE_DIRECTORIES ${windows_sqlite3}/include)

zeredira_debian_source(minizip minizip_source)
add_library(zeredira_minizip STATIC
  ${minizip_source}/ioapi.c ${minizip_source}/iowin32.c ${minizip_source}/zip.c ${minizip_source}/unzip.c)
target_include_directories(zeredira_minizip PUBLIC ${minizip_source}/..)
target_link_libraries(zeredira_minizip PUBLIC ZLIB::ZLIB)
target_compile_options(zeredira_minizip PRIVATE -w)
add_library(PkgConfig::MINIZIP ALIAS zeredira_minizip)

zeredira_debian_source(libdeflate libdeflate_source)
file(GLOB libdeflate_sources ${libdeflate_source}/lib/*.c ${libdeflate_source}/lib/x86/*.c)
add_library(zeredira_libdeflate STATIC ${libdeflate_sources})
target_include_directories(zeredira_libdeflate PUBLIC ${libdeflate_source})
target_compile_definitions(zeredira_libdeflate PUBLIC LIBDEFLATE_STATIC)
target_compile_options(zeredira_libdeflate PRIVATE -w)
add_library(PkgConfig::LIBDEFLATE ALIAS zeredira_libdeflate)

# gSOAP's runtime compiled here with the options of Debian's gsoapssl++.
add_library(zeredira_gsoap STATIC ${windows_gsoap}/stdsoap2.cpp ${windows_gsoap}/dom.cpp)
target_include_directories(zeredira_gsoap PUBLIC ${windows_gsoap})
target_compile_definitions(zeredira_gsoap PUBLIC WITH_IPV6 WITH_OPENSSL WITH_GZIP WITH_DOM)
target_compile_options(zeredira_gsoap PRIVATE -w)
target_link_libraries(zeredira_gsoap PUBLIC OpenSSL::SSL OpenSSL::Crypto ZLIB::ZLIB ws2_32 crypt32)
add_library(PkgConfig::GSOAPSSL ALIAS zeredira_gsoap)
set(GSOAP_IMPORT_DIR ${windows_gsoap}/import)
set(GSOAP_WSSE_LITE ${windows_gsoap}/plugin/wsseapi-lite.c)

# --- The library tests under wine64 (cmake/WindowsLibraryTests.cmake) ---
include(WindowsLibraryTests)
# ---

foreach(dir platform/os platform/core platform/vcl HW2Driver hmoordrv uploader)
  add_subdirectory(${dir})
endforeach()
foreach(dll HW2Driver hmoordrv)
  target_link_options(${dll} PRIVATE -static -static-libgcc -static-libstdc++ -s)
endforeach()
set_target_properties(uploader PROPERTIES WIN32_EXECUTABLE ON)
# What a Windows program carries (uploader/windows/): its icon, made from the program's picture
# by scripts/windows-icon.sh, the version block and the manifest.
string(REPLACE "." "," ZEREDIRA_VERSION_NUMBERS ${PROJECT_VERSION})
set(ZEREDIRA_PROGRAM_ICON ${PROJECT_SOURCE_DIR}/uploader/windows/havelmoor-zeredira.ico)
set(ZEREDIRA_PROGRAM_MANIFEST ${CMAKE_BINARY_DIR}/resources/uploader.exe.manifest)
configure_file(uploader/windows/uploader.exe.manifest.in ${ZEREDIRA_PROGRAM_MANIFEST} @ONLY)
configure_file(uploader/windows/Program.rc.in ${CMAKE_BINARY_DIR}/resources/Program.rc @ONLY)
target_sources(uploader PRIVATE ${CMAKE_BINARY_DIR}/resources/Program.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/resources/Program.rc PROPERTIES
  OBJECT_DEPENDS "${ZEREDIRA_PROGRAM_ICON};${ZEREDIRA_PROGRAM_MANIFEST}")

include(WindowsDeploy)

# The ui-script plugin of the tests (testsupport/uiscript/), which the wine test loads into the
# program; it is deployed nowhere.
add_library(zeredira_uiscript MODULE
  testsupport/uiscript/UiScriptPlugin.cpp testsupport/uiscript/LoginDriver.cpp
  testsupport/uiscript/MessageBoxes.cpp testsupport/uiscript/Report.cpp testsupport/uiscript/UiScript.cpp
  testsupport/uiscript/EndReport.cpp)
target_include_directories(zeredira_uiscript PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(zeredira_uiscript PRIVATE Qt6::Widgets)
set_target_properties(zeredira_uiscript PROPERTIES
  AUTOMOC ON
  UNITY_BUILD OFF
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/uiscript/generic)

enable_testing()
set(ZEREDIRA_HOST_PYTHON /usr/bin/python3 CACHE FILEPATH "The host's Python")
add_test(NAME program_wine_tests
  COMMAND ${ZEREDIRA_HOST_PYTHON} ${PROJECT_SOURCE_DIR}/uploader/program/tests/windows/program_wine_test.py
          ${CMAKE_BINARY_DIR}/deploy ${CMAKE_BINARY_DIR}/uiscript ${PROJECT_SOURCE_DIR})

# The resources as Windows reads them from the deployed file.
add_test(NAME program_resources_tests
  COMMAND ${ZEREDIRA_HOST_PYTHON} ${PROJECT_SOURCE_DIR}/uploader/program/tests/windows/program_resources_test.py
          ${CMAKE_BINARY_DIR}/deploy/uploader.exe ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR})

add_executable(options_probe uploader/shell/options/tests/windows/options_probe.cpp)
target_link_libraries(options_probe PRIVATE uploader_options Qt6::Core)
add_test(NAME options_wine_tests
  COMMAND ${ZEREDIRA_HOST_PYTHON} ${PROJECT_SOURCE_DIR}/uploader/shell/options/tests/windows/options_wine_test.py
          $<TARGET_FILE:options_probe> ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/deploy)

include(WindowsProgramWindowTests)
include(WindowsSetup)
include(WindowsFlows)
