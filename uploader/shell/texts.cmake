# Text table and localization handler. The table is compiled into the program as a byte array, so it
# is there before any window or Qt resource system exists.
set(text_table ${CMAKE_CURRENT_LIST_DIR}/resources/textids.txt)
set(text_table_embedder ${CMAKE_CURRENT_LIST_DIR}/resources/EmbedTextTable.cmake)
set(text_table_source ${CMAKE_CURRENT_BINARY_DIR}/generated/TextTableData.cpp)
add_custom_command(
  OUTPUT ${text_table_source}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${text_table} -DOUTPUT=${text_table_source} -P ${text_table_embedder}
  DEPENDS ${text_table} ${text_table_embedder}
  COMMENT "Embedding the text table"
  VERBATIM)

target_sources(uploader_shell PRIVATE
  TLocalizationHandler.cpp
  TextTableResource.cpp
  ${text_table_source})

zeredira_add_test(localization_handler_tests SANITIZE
  SOURCES tests/TLocalizationHandlerTest.cpp
  LIBS uploader_shell)

zeredira_add_test(text_table_tests SANITIZE
  SOURCES tests/TextTableTest.cpp
  LIBS uploader_shell)

zeredira_add_benchmark(text_lookup_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/text_lookup_bench.cpp
  LIBS uploader_shell)
