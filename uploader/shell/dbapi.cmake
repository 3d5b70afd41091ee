# The options database: Firebird 3 embedded through its client library, and the desktop keyring.
find_path(FIREBIRD_INCLUDE_DIR ibase.h REQUIRED)
find_library(FIREBIRD_CLIENT_LIBRARY fbclient REQUIRED)
find_package(Qt6Keychain REQUIRED)

target_sources(uploader_shell PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FirebirdEnvironment.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FirebirdConnection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionsDatabase.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptionStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeychainSecretStore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DBApi.cpp)
target_include_directories(uploader_shell PRIVATE ${FIREBIRD_INCLUDE_DIR})
target_link_libraries(uploader_shell PUBLIC ${FIREBIRD_CLIENT_LIBRARY} Qt6Keychain::Qt6Keychain)

if(NOT ZEREDIRA_SANITIZE)
  add_executable(zeredira-create-options-db ${CMAKE_CURRENT_LIST_DIR}/tools/CreateOptionsDb.cpp)
  target_link_libraries(zeredira-create-options-db PRIVATE uploader_shell)
  set_target_properties(zeredira-create-options-db PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endif()

zeredira_add_test(dbapi_tests SANITIZE
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/DBApiTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/OptionsDatabaseTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/FirebirdLeakSuppression.cpp
  LIBS uploader_shell)

zeredira_add_test(keychain_secret_store_tests NO_MAIN
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tests/KeychainSecretStoreTest.cpp
  LIBS uploader_shell)

zeredira_add_benchmark(options_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/options_bench.cpp
  LIBS uploader_shell)
