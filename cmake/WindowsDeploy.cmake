# The deploy folder (build/<preset>/deploy): the program with every DLL it loads beside it, Qt's
# plugins in the folders Qt looks for beside the program, and Qt's own Finnish and Swedish texts,
# so that the folder runs as it is on a Windows machine. The libraries' DLLs come from the
# Windows libraries' cache, the compiler's runtime from mingw-w64, the translations from the
# host's qt6-translations-l10n (the catalogues are the same on every system).
set(deploy ${CMAKE_BINARY_DIR}/deploy)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE libstdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
  OUTPUT_VARIABLE libgcc_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(WINPTHREAD_DLL libwinpthread-1.dll PATHS /usr/${ZEREDIRA_MINGW_TRIPLET}/lib NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_path(QT_HOST_TRANSLATIONS qtbase_fi.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH
  NO_CMAKE_FIND_ROOT_PATH REQUIRED)

set(deploy_dlls ${libstdcxx_dll} ${libgcc_dll} ${WINPTHREAD_DLL})
foreach(module Core Gui Widgets Network)
  list(APPEND deploy_dlls ${windows_qt6_base}/bin/Qt6${module}.dll)
endforeach()
file(GLOB openssl_dlls ${windows_openssl}/bin/lib*-3-x64.dll)
file(GLOB curl_dlls ${windows_curl}/bin/libcurl*.dll)
file(GLOB xerces_dlls ${windows_xerces_c}/bin/libxerces-c*.dll)
list(APPEND deploy_dlls ${openssl_dlls} ${curl_dlls} ${xerces_dlls})

set(qt_plugins ${windows_qt6_base}/plugins)
set(deploy_plugins
  platforms/qwindows.dll platforms/qoffscreen.dll
  styles/qwindowsvistastyle.dll
  tls/qschannelbackend.dll)

set(deploy_commands
  COMMAND ${CMAKE_COMMAND} -E make_directory ${deploy}/platforms ${deploy}/styles ${deploy}/tls ${deploy}/translations
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:uploader> $<TARGET_FILE:HW2Driver>
          $<TARGET_FILE:hmoordrv> ${deploy_dlls} ${deploy}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${QT_HOST_TRANSLATIONS}/qtbase_fi.qm
          ${QT_HOST_TRANSLATIONS}/qt_sv.qm ${deploy}/translations)
foreach(plugin IN LISTS deploy_plugins)
  get_filename_component(kind ${plugin} DIRECTORY)
  list(APPEND deploy_commands
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${qt_plugins}/${plugin} ${deploy}/${kind})
endforeach()
add_custom_target(deploy ALL ${deploy_commands}
  DEPENDS uploader HW2Driver hmoordrv
  COMMENT "Deploying the program into ${deploy}"
  VERBATIM)
