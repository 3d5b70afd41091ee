# The plug-in on Windows: its core over HW2Driver.dll, with minizip and libdeflate built from
# their Debian source packages (Debian has no Windows build of either) on the mingw zlib, and
# its registration as an ActiveX control and an NPAPI plug-in.
include(DebianSources)
# The mingw zlib linked statically, so the plug-in needs no zlib1.dll beside it.
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)

zeredira_debian_source(minizip minizip_source)
add_library(plugin_minizip STATIC ${minizip_source}/ioapi.c ${minizip_source}/iowin32.c ${minizip_source}/zip.c)
target_include_directories(plugin_minizip PUBLIC ${minizip_source}/..)
target_link_libraries(plugin_minizip PUBLIC ZLIB::ZLIB)
target_compile_options(plugin_minizip PRIVATE -w)

# The program's build has its own series encoding over the same libdeflate.
if(NOT TARGET series_encoding)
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
  target_link_libraries(series_encoding PRIVATE plugin_libdeflate zeredira_platform_os)
endif()

add_library(plugin_core STATIC ${plugin_portable_sources} windows/DataFolderBases.cpp)
target_include_directories(plugin_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(plugin_core PUBLIC pluginkit HW2Driver series_encoding PRIVATE plugin_minizip plugin_registration shell32)
set_source_files_properties(OriginAllowList.cpp PROPERTIES
  COMPILE_DEFINITIONS "PLUGIN_ALLOWED_ORIGINS=\"${PLUGIN_ALLOWED_ORIGINS}\"")

if(ZEREDIRA_WINE_TESTS)
  add_executable(data_folder_probe windows/tests/data_folder_probe.cpp)
  target_link_libraries(data_folder_probe PRIVATE plugin_core)
  add_test(NAME plugin_data_folder_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/data_folder_wine_test.py
            $<TARGET_FILE:data_folder_probe> ${PROJECT_SOURCE_DIR})
endif()

add_library(plugin_registration STATIC windows/RegistryEntries.cpp windows/Registrar.cpp)
target_include_directories(plugin_registration PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(plugin_registration PUBLIC advapi32)

if(ZEREDIRA_WINE_TESTS)
  add_executable(registration_probe windows/tests/registration_probe.cpp)
  target_link_libraries(registration_probe PRIVATE plugin_registration)
  add_test(NAME plugin_registration_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/registration_wine_test.py
            $<TARGET_FILE:registration_probe> ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/bin)
endif()

# npHavelmoorUploaderPlugin.dll: the COM control and the NPAPI entry points over the core, with
# its type library (widl, from our own IDL) and resources (windres).
set(plugin_type_library ${CMAKE_CURRENT_BINARY_DIR}/HavelmoorUploaderPlugin.tlb)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(plugin_widl_target --win64)
else()
  set(plugin_widl_target --win32)
endif()
# stdole2.tlb, which the type library imports, from Wine's Windows libraries.
find_file(PLUGIN_STDOLE2 stdole2.tlb PATHS /usr/lib/x86_64-linux-gnu/wine/x86_64-windows
  /usr/lib/i386-linux-gnu/wine/i386-windows NO_CMAKE_FIND_ROOT_PATH REQUIRED)
get_filename_component(plugin_stdole2_dir ${PLUGIN_STDOLE2} DIRECTORY)
add_custom_command(OUTPUT ${plugin_type_library}
  COMMAND ${ZEREDIRA_MINGW_TRIPLET}-widl ${plugin_widl_target} -t -L ${plugin_stdole2_dir}
          -o ${plugin_type_library} ${CMAKE_CURRENT_SOURCE_DIR}/windows/HavelmoorUploaderPlugin.idl
  DEPENDS windows/HavelmoorUploaderPlugin.idl
  COMMENT "Type library of the plug-in")
set_source_files_properties(windows/Resources.rc PROPERTIES
  OBJECT_DEPENDS "${plugin_type_library};${CMAKE_CURRENT_SOURCE_DIR}/windows/PluginManifest.xml")

add_library(plugin_com STATIC
  windows/ClassFactory.cpp windows/ComBrowserHost.cpp windows/ComControl.cpp windows/ComModule.cpp
  windows/ComPageObject.cpp windows/ComText.cpp windows/ComValues.cpp windows/PageOrigin.cpp
  windows/ScriptValueObject.cpp)
add_library(plugin_npapi STATIC
  windows/NpapiBrowser.cpp windows/NpapiHost.cpp windows/NpapiScriptObject.cpp windows/NpapiValues.cpp)
target_link_libraries(plugin_npapi PUBLIC pluginkit)
target_link_libraries(plugin_com PUBLIC pluginkit plugin_registration ole32 oleaut32 uuid user32)
# Each source alone: the COM test program takes only the script objects from this library, and a
# unity batch would bring along the module's calls into the plug-in library's entry points.
set_target_properties(plugin_com PROPERTIES UNITY_BUILD OFF)

add_library(npHavelmoorUploaderPlugin SHARED
  PluginFactory.cpp windows/DllEntryPoints.cpp windows/NpapiEntryPoints.cpp windows/Resources.rc
  ${plugin_type_library})
target_include_directories(npHavelmoorUploaderPlugin PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/windows
  ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(npHavelmoorUploaderPlugin PRIVATE pluginkit_module plugin_com plugin_npapi plugin_core)
set_target_properties(npHavelmoorUploaderPlugin PROPERTIES PREFIX "")
zeredira_windows_exports(npHavelmoorUploaderPlugin npHavelmoorUploaderPlugin.dll UNDECORATED
  DllCanUnloadNow:0 DllGetClassObject:12 DllInstall:8 DllRegisterServer:0 DllUnregisterServer:0
  NP_GetEntryPoints:4 NP_Initialize:4 NP_Shutdown:0)

if(ZEREDIRA_WINE_TESTS)
  add_executable(com_client_probe windows/tests/com_client_probe.cpp)
  target_link_libraries(com_client_probe PRIVATE plugin_com urlmon)
  add_test(NAME plugin_com_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/com_client_wine_test.py
            $<TARGET_FILE:com_client_probe> ${ZEREDIRA_LINUX_BUILD_DIR}/bin/hw2-simulator
            ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/bin)
endif()

if(ZEREDIRA_WINE_TESTS)
  add_executable(npapi_host_probe windows/tests/npapi_host_probe.cpp)
  target_include_directories(npapi_host_probe PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME plugin_npapi_wine_tests
    COMMAND ${ZEREDIRA_HOST_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/windows/tests/npapi_host_wine_test.py
            $<TARGET_FILE:npapi_host_probe> ${ZEREDIRA_LINUX_BUILD_DIR}/bin/hw2-simulator
            ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/bin)
endif()
