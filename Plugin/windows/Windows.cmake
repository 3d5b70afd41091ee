# The plug-in on Windows: its core over HW2Driver.dll, with minizip and libdeflate built from
# their Debian source packages (Debian has no Windows build of either) on the mingw zlib, and
# its registration as an ActiveX control and an NPAPI plug-in.
include(DebianSources)
find_package(ZLIB REQUIRED)

zeredira_debian_source(minizip minizip_source)
add_library(plugin_minizip STATIC ${minizip_source}/ioapi.c ${minizip_source}/zip.c)
target_include_directories(plugin_minizip PUBLIC ${minizip_source}/..)
target_link_libraries(plugin_minizip PUBLIC ZLIB::ZLIB)
target_compile_options(plugin_minizip PRIVATE -w)

zeredira_debian_source(libdeflate libdeflate_source)
add_library(plugin_libdeflate STATIC
  ${libdeflate_source}/lib/adler32.c ${libdeflate_source}/lib/deflate_compress.c
  ${libdeflate_source}/lib/utils.c ${libdeflate_source}/lib/x86/cpu_features.c
  ${libdeflate_source}/lib/zlib_compress.c)
target_include_directories(plugin_libdeflate PUBLIC ${libdeflate_source})
target_compile_definitions(plugin_libdeflate PUBLIC LIBDEFLATE_STATIC)
target_compile_options(plugin_libdeflate PRIVATE -w)

add_library(series_encoding STATIC ${PROJECT_SOURCE_DIR}/uploader/webservice/SeriesEncoding.cpp)
target_include_directories(series_encoding PUBLIC ${PROJECT_SOURCE_DIR}/uploader)
target_link_libraries(series_encoding PRIVATE plugin_libdeflate)

add_library(plugin_core STATIC ${plugin_portable_sources} windows/DataFolderBases.cpp)
target_include_directories(plugin_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(plugin_core PUBLIC pluginkit HW2Driver series_encoding PRIVATE plugin_minizip shell32)
set_source_files_properties(OriginAllowList.cpp PROPERTIES
  COMPILE_DEFINITIONS "PLUGIN_ALLOWED_ORIGINS=\"${PLUGIN_ALLOWED_ORIGINS}\"")

add_library(plugin_registration STATIC windows/RegistryEntries.cpp windows/Registrar.cpp)
target_include_directories(plugin_registration PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(plugin_registration PUBLIC advapi32)

if(ZEREDIRA_WINE_TESTS)
  add_executable(registration_probe windows/tests/registration_probe.cpp)
  target_link_libraries(registration_probe PRIVATE plugin_registration)
  add_test(NAME plugin_registration_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/registration_wine_test.py
            $<TARGET_FILE:registration_probe> ${PROJECT_SOURCE_DIR})
endif()
