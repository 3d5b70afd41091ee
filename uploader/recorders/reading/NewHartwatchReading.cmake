# Reading HW2 recorders: the log list shared by the list windows, the detection, the results of a
# read (merged and filtered on a worker, backups written as the logs come), and the second-generation reader and measurement
# selection windows over them.

# Without windows: the logic the tests drive without a display.
add_library(reading_hw2_logic STATIC
  Hw2Detection.cpp
  LogList.cpp
  ReadResults.cpp
  StreamedBackups.cpp
  WholeErase.cpp)
target_include_directories(reading_hw2_logic PUBLIC ${PROJECT_SOURCE_DIR}/uploader)
target_link_libraries(reading_hw2_logic PUBLIC uploader_recorders uploader_files uploader_common zeredira_vcl_core)

zeredira_add_test(reading_hw2_logic_tests
  SOURCES tests/LogListTest.cpp tests/ReadResultsTest.cpp
  LIBS reading_hw2_logic)

# The backups and merge written by a worker while a recorder is read.
zeredira_add_test(reading_streamed_backups_tests LABELS tsan
  SOURCES tests/StreamedBackupsTest.cpp
  LIBS reading_hw2_logic test_support_zip)

# What the list windows of both generations share: the log grid, and the reader windows' boxes,
# views and options.
add_library(reading_list_windows STATIC LogGrid.cpp ReaderBoxes.cpp ReaderWindowParts.cpp)
target_link_libraries(reading_list_windows PUBLIC reading_hw2_logic uploader_controls uploader_options)

# The windows.
add_library(reading_hw2 STATIC
  TFormMeasurementSelection.cpp
  TFormNewHartwatchReader.cpp)
target_link_libraries(reading_hw2
  PUBLIC reading_list_windows uploader_controls uploader_options uploader_files uploader_merge_options
         uploader_webservice)
set_target_properties(reading_hw2 PROPERTIES AUTOMOC ON)

zeredira_add_test(reading_hw2_window_tests NO_MAIN LONG SHARDS 4
  SOURCES tests/NewHartwatchReaderWindowTest.cpp tests/MeasurementSelectionWindowTest.cpp
  LIBS reading_hw2 test_support_widgets test_support_texts test_support_options test_support_recorders
       test_support_service)

# The end request lasts for the rest of the process: a process of its own.
zeredira_add_test(reading_hw2_end_request_tests NO_MAIN
  SOURCES tests/NewHartwatchReaderEndRequestTest.cpp
  LIBS reading_hw2 test_support_widgets test_support_texts test_support_options test_support_recorders
       test_support_service)

zeredira_add_benchmark(reading_hw2_bench
  SOURCES ${PROJECT_SOURCE_DIR}/bench/reading_hw2_bench.cpp ${PROJECT_SOURCE_DIR}/bench/heap_peak.cpp
  LIBS reading_hw2 reading_facade test_support_recorders GTest::gtest)
if(TARGET reading_hw2_bench)
  # The driver's series and Qt's buffers come from malloc: count every allocation.
  target_compile_definitions(reading_hw2_bench PRIVATE HEAP_PEAK_COUNTS_MALLOC)
endif()
