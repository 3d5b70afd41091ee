# Reading first-generation recorders: what the reader window decides without a display, and the
# window over the recorder's reader worker.

add_library(reading_gen1_logic STATIC FirstGenerationResults.cpp)
target_link_libraries(reading_gen1_logic PUBLIC reading_hw2_logic)

zeredira_add_test(reading_gen1_logic_tests
  SOURCES tests/FirstGenerationResultsTest.cpp
  LIBS reading_gen1_logic)

# The window.
add_library(reading_gen1 STATIC TFormHartwatchReader.cpp)
target_link_libraries(reading_gen1
  PUBLIC reading_gen1_logic reading_list_windows uploader_configuration uploader_options uploader_files
         uploader_merge_options)
set_target_properties(reading_gen1 PROPERTIES AUTOMOC ON)

zeredira_add_test(reading_gen1_window_tests NO_MAIN
  SOURCES tests/HartwatchReaderWindowTest.cpp
  LIBS reading_gen1 reading_facade test_support_widgets test_support_texts test_support_options
       test_support_recorders
  ENVIRONMENT ${ZEREDIRA_SIMULATED_HMOOR_WAITS})
