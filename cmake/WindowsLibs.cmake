# The desktop program's Windows (x86_64) libraries, for a build with the mingw-w64-x86_64
# toolchain. Include after project(): it runs scripts/windows-libs.sh, which builds the cache
# when it is absent or incomplete and returns at once when it is complete, then makes each
# library findable:
#   find_package(Qt6 COMPONENTS Core Gui Widgets Network Test)  (QT_HOST_PATH is /usr)
#   find_package(OpenSSL), find_package(CURL), find_package(XercesC), find_package(SQLite3),
#   find_package(Boost 1.74 COMPONENTS regex)
# and sets
#   ZEREDIRA_GSOAP_SOURCE_DIR     stdsoap2.h, stdsoap2.cpp, dom.cpp, plugin/ and import/
#   ZEREDIRA_WINDOWS_DLL_DIRS     folders of the DLLs the program loads, the compiler's
#                                 runtime DLLs included (for WINEPATH, or to copy beside it)
#   ZEREDIRA_QT_PLUGINS_DIR       Qt's plugins (platforms/, styles/, tls/)
#   ZEREDIRA_QT_TRANSLATIONS_DIR  Qt's own .qm files (Debian's qt6-translations-l10n)
set(ZEREDIRA_WINDOWS_LIBS_FILE ${CMAKE_BINARY_DIR}/windows-libs-prefixes.cmake)
execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/windows-libs.sh --cmake-file ${ZEREDIRA_WINDOWS_LIBS_FILE}
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scripts/windows-libs.sh failed; running it again resumes the build")
endif()
include(${ZEREDIRA_WINDOWS_LIBS_FILE})

set(prefixes ${ZEREDIRA_WINDOWS_LIB_qt6_base} ${ZEREDIRA_WINDOWS_LIB_openssl} ${ZEREDIRA_WINDOWS_LIB_curl}
             ${ZEREDIRA_WINDOWS_LIB_xerces_c} ${ZEREDIRA_WINDOWS_LIB_boost_regex} ${ZEREDIRA_WINDOWS_LIB_sqlite3})
# The toolchain searches packages only under its find roots; the prefixes become roots too.
list(APPEND CMAKE_FIND_ROOT_PATH ${prefixes})
list(APPEND CMAKE_PREFIX_PATH ${prefixes})
set(QT_HOST_PATH /usr CACHE PATH "Qt's host tools (moc, rcc, uic) for the cross build")
set(Qt6HostInfo_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo CACHE PATH "Qt's host information")
set(OPENSSL_ROOT_DIR ${ZEREDIRA_WINDOWS_LIB_openssl})
set(BOOST_ROOT ${ZEREDIRA_WINDOWS_LIB_boost_regex})
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_NO_SYSTEM_PATHS ON)

set(ZEREDIRA_GSOAP_SOURCE_DIR ${ZEREDIRA_WINDOWS_LIB_gsoap})
set(ZEREDIRA_QT_PLUGINS_DIR ${ZEREDIRA_WINDOWS_LIB_qt6_base}/plugins)
set(ZEREDIRA_QT_TRANSLATIONS_DIR /usr/share/qt6/translations)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
  OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(runtime ${runtime} DIRECTORY)
set(ZEREDIRA_WINDOWS_DLL_DIRS ${ZEREDIRA_WINDOWS_LIB_qt6_base}/bin ${ZEREDIRA_WINDOWS_LIB_openssl}/bin
    ${ZEREDIRA_WINDOWS_LIB_curl}/bin ${ZEREDIRA_WINDOWS_LIB_xerces_c}/bin ${runtime}
    /usr/${ZEREDIRA_MINGW_TRIPLET}/lib)
unset(prefixes)
unset(runtime)
