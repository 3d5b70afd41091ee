# Helpers that every directory uses to declare its tests and benchmarks.
#
# zeredira_add_test(<name> SOURCES ... [LIBS ...] [NO_MAIN] [LONG] [SHARDS n | SPLIT pattern ...]
#                   [LABELS ...] [TIMEOUT s] [DEFINITIONS ...] [INCLUDES ...] [DEPENDS ...] [ENVIRONMENT VAR=value ...]
#                   [REQUIRES file ...])
#   One test executable, registered with CTest as one test; the ASan + UBSan build runs them all.
#   NO_MAIN: the test brings its own main() (Qt tests that need an application object).
#   LONG: the test runs for tens of seconds; CTest starts it before the others, so that it does
#   not end the run alone.
#   SHARDS n: CTest runs the executable as n tests, <name>_part<i>of<n>, each with a share of its
#   cases (GoogleTest's sharding), so that a suite of slow cases ends well within the time-out on
#   a busy machine and its parts run side by side.
#   SPLIT pattern ...: CTest runs the executable as one test per GoogleTest filter pattern
#   (`Suite.*`, several joined by ':'), <name>_<the pattern's names>, and one more, <name>_rest,
#   with every case that no pattern takes. A pattern leaves out the cases of the patterns before
#   it, so each case runs in exactly one of the tests, and a new case lands in one of them whatever
#   its name. For suites whose slow cases sit in a few test suites of their own.
#   LABELS tsan marks threaded tests that the ThreadSanitizer build runs; in that build the
#   others are not built.
#   DEFINITIONS, INCLUDES: compile definitions and include folders of the test alone.
#   DEPENDS: targets built before the test (programs or libraries it starts or loads).
#   ENVIRONMENT: variables set for the test run, beside the ones every test gets. A run in which
#   no case passed (a GTEST_FILTER or shard that selects nothing) fails.
#   REQUIRES: files of the tools the test runs (scripts/install-deps.sh installs them). When one
#   is missing CTest reports the test as not run, a failure, instead of letting it skip its checks
#   and pass.
#   Every test compiles with a precompiled set of headers (PrecompiledHeaders.cmake).
#   The Windows program's build makes only the tests that cmake/WindowsLibraryTests.cmake lists;
#   there every test also requires the fixtures ZEREDIRA_TEST_FIXTURES names.
#   A test whose name matches the regular expression ZEREDIRA_TESTS_LEFT_OUT is not made (the gcc
#   check leaves out the tests it does not run).
# zeredira_add_benchmark(<name> SOURCES ... [LIBS ...])
#   A Google Benchmark program, built only with ZEREDIRA_BUILD_BENCH.

include(PrecompiledHeaders)

# For tests over hmoordrv and simulated first-generation recorders: the protocol's fixed waits take
# milliseconds, and a reply may take twenty times the protocol's window, since the simulated
# recorder shares the busy machine's processors with the driver.
set(ZEREDIRA_SIMULATED_HMOOR_WAITS HMOORDRV_WAIT_SCALE=0.001 HMOORDRV_REPLY_PATIENCE=20)

# For tests of HW2 recorders on an emulated USB bus (testsupport/EmulatedUsbRecorders.h): umockdev's
# preload library, through which libusb finds them.
set(ZEREDIRA_HW2_OVER_USB LD_PRELOAD=libumockdev-preload.so.0)

function(zeredira_add_test name)
  cmake_parse_arguments(ARG "NO_MAIN;LONG" "TIMEOUT;SHARDS"
    "SOURCES;LIBS;LABELS;DEFINITIONS;INCLUDES;DEPENDS;ENVIRONMENT;REQUIRES;SPLIT" ${ARGN})
  if(NOT ZEREDIRA_BUILD_TESTS AND NOT name IN_LIST ZEREDIRA_WINDOWS_LIBRARY_TESTS)
    return()
  endif()
  if(ZEREDIRA_TSAN AND NOT "tsan" IN_LIST ARG_LABELS)
    return()
  endif()
  if(ZEREDIRA_TESTS_LEFT_OUT AND name MATCHES "${ZEREDIRA_TESTS_LEFT_OUT}")
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  zeredira_no_unity_build(${name})
  if(ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_compile_options(${name} PRIVATE ${ZEREDIRA_TEST_COMPILE_OPTIONS})
  zeredira_test_sanitizer_options(${name})
  target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set_property(GLOBAL APPEND PROPERTY ZEREDIRA_TESTS ${name})
  if("tsan" IN_LIST ARG_LABELS)
    set_property(GLOBAL APPEND PROPERTY ZEREDIRA_TSAN_TESTS ${name})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set(environment QT_QPA_PLATFORM=offscreen ZEREDIRA_SOURCE_DIR=${PROJECT_SOURCE_DIR} ${ARG_ENVIRONMENT})
  if(ARG_SHARDS)
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR part "${index} + 1")
      zeredira_register_test(${name}_part${part}of${ARG_SHARDS} ${name}
        "${environment};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  elseif(ARG_SPLIT)
    zeredira_register_split_test(${name} "${environment}")
  else()
    zeredira_register_test(${name} ${name} "${environment}")
  endif()
endfunction()

# The CTest entries of zeredira_add_test's SPLIT: one per pattern, without the cases of the
# patterns before it, and <name>_rest without the cases of any.
macro(zeredira_register_split_test name environment)
  if(ARG_SHARDS OR "${environment}" MATCHES "GTEST_FILTER=")
    message(FATAL_ERROR "${name}: SPLIT takes neither SHARDS nor a GTEST_FILTER of its own")
  endif()
  set(taken "")
  foreach(pattern ${ARG_SPLIT})
    if(pattern MATCHES "-")
      message(FATAL_ERROR "${name}: the SPLIT pattern ${pattern} holds a '-', GoogleTest's exclusion")
    endif()
    string(REGEX REPLACE "\\.?\\*" "" part "${pattern}")
    string(REGEX REPLACE "[^A-Za-z0-9]+" "_" part "${part}")
    string(REGEX REPLACE "^_|_$" "" part "${part}")
    if(taken)
      set(filter "${pattern}-${taken}")
      string(APPEND taken ":${pattern}")
    else()
      set(filter "${pattern}")
      set(taken "${pattern}")
    endif()
    zeredira_register_test(${name}_${part} ${name} "${environment};GTEST_FILTER=${filter}")
  endforeach()
  zeredira_register_test(${name}_rest ${name} "${environment};GTEST_FILTER=*-${taken}")
endmacro()

# One CTest entry of the test executable `target`, with the properties zeredira_add_test read
# into its ARG_ variables.
macro(zeredira_register_test test target environment)
  add_test(NAME ${test} COMMAND ${target})
  set_tests_properties(${test} PROPERTIES
    LABELS "${ARG_LABELS}"
    TIMEOUT ${ARG_TIMEOUT}
    ENVIRONMENT "${environment}"
    # A filter or shard that selects nothing must not pass as a run.
    FAIL_REGULAR_EXPRESSION "\\[  PASSED  \\] 0 tests")
  if(ARG_REQUIRES)
    set_tests_properties(${test} PROPERTIES REQUIRED_FILES "${ARG_REQUIRES}")
  endif()
  if(ZEREDIRA_TEST_FIXTURES)
    set_tests_properties(${test} PROPERTIES FIXTURES_REQUIRED "${ZEREDIRA_TEST_FIXTURES}")
  endif()
  if(ARG_LONG)
    set_tests_properties(${test} PROPERTIES COST 1000)
  endif()
endmacro()

# A test's sources keep their own fixtures and helpers of the same names: never one unity source.
function(zeredira_no_unity_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD OFF)
endfunction()

# Under ASan + UBSan the tests' own sources are compiled with ASan alone: UBSan's checks of every
# inlined GoogleTest and mock template double their compile time. The checks stay in everything the
# tests call (libraries, simulators, test support), and the runtime is linked as before.
function(zeredira_test_sanitizer_options target)
  if(ZEREDIRA_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

function(zeredira_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ZEREDIRA_BUILD_BENCH)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  zeredira_no_unity_build(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  set_property(GLOBAL APPEND PROPERTY ZEREDIRA_BENCHMARKS ${name})
endfunction()

# Called once at the end of the top-level list: the precompiled headers and umbrella
# targets for the ThreadSanitizer run and the benchmarks.
function(zeredira_finish_test_targets)
  zeredira_precompile_test_headers()
  zeredira_precompile_library_headers()
  get_property(tsan_tests GLOBAL PROPERTY ZEREDIRA_TSAN_TESTS)
  add_custom_target(tsan_tests)
  if(tsan_tests)
    add_dependencies(tsan_tests ${tsan_tests})
  endif()
  get_property(benchmarks GLOBAL PROPERTY ZEREDIRA_BENCHMARKS)
  add_custom_target(benchmarks)
  if(benchmarks)
    add_dependencies(benchmarks ${benchmarks})
  endif()
endfunction()
