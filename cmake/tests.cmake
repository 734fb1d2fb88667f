# How every test is registered and labelled.
enable_testing()
include(GoogleTest)

# The tests that scripts/test runs under ThreadSanitizer: every test whose name matches this
# carries the label "thread", and plexaro_thread_tests builds just what they run, which keeps
# that pass short.
set(PLEXARO_THREAD_TEST_PATTERN "^(addresslist_inflate_ahead_|app_core_|cli_|console_|patch_report_|runs_|settings_|text_)")
add_custom_target(plexaro_thread_tests)

# The labels of the test NAME (with DISCOVERED: of every test that gtest_discover_tests finds in
# the program NAME): NAME itself, LABELS, and "thread" where NAME matches the pattern above, in
# which case plexaro_thread_tests builds RUNS, the programs the test runs. The discovered tests
# are known only once the program is built, so theirs are set by a script that CTest reads
# after the discovery's own; a list of labels given to gtest_discover_tests(PROPERTIES) would be
# split at its semicolons.
function(plexaro_label_tests name)
  cmake_parse_arguments(L "DISCOVERED" "" "LABELS;RUNS" ${ARGN})
  set(labels ${name} ${L_LABELS})
  if(name MATCHES "${PLEXARO_THREAD_TEST_PATTERN}")
    list(APPEND labels thread)
    if(L_RUNS)
      add_dependencies(plexaro_thread_tests ${L_RUNS})
    endif()
  endif()
  if(L_DISCOVERED)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${script}
         "if(${name}_TESTS)\n"
         "  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  else()
    set_tests_properties(${name} PROPERTIES LABELS "${labels}")
  endif()
endfunction()

# gtest, gmock and the standard headers that nearly every test includes, compiled once and
# reused by every test program: they are most of what each test's compile parses, and the
# suite is built twice over on Linux (plain and sanitized) on machines of two cores. Not in the
# cross build: there the system headers depend on macros (_WIN32_WINNT, UNICODE) that only
# some tests define.
set(PLEXARO_TEST_PCH OFF)
if(NOT WIN32)
  set(PLEXARO_TEST_PCH ON)
  add_library(plexaro_test_pch OBJECT ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  target_link_libraries(plexaro_test_pch PRIVATE GTest::gtest GTest::gmock)
  target_precompile_headers(plexaro_test_pch PRIVATE
    <gmock/gmock.h> <gtest/gtest.h>
    <algorithm> <chrono> <cstdint> <filesystem> <fstream> <functional> <map> <memory>
    <optional> <sstream> <string> <thread> <vector>)
  # Every test compiles with -fPIC, which Qt demands of the tests that link it: a precompiled
  # header is used only where it was made with the same code model.
  target_compile_options(plexaro_test_pch PRIVATE -fPIC)
  plexaro_warnings(plexaro_test_pch)
endif()

# A gtest program whose tests CTest runs one by one as "NAME.Suite.Test".
#   plexaro_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [PROPERTIES key value ...] [OWN_MAIN])
# OWN_MAIN: the sources hold main() (else gtest's is linked); PROPERTIES go to every test.
function(plexaro_test name)
  cmake_parse_arguments(T "OWN_MAIN" "" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(PLEXARO_TEST_PCH)
    target_precompile_headers(${name} REUSE_FROM plexaro_test_pch)
    target_compile_options(${name} PRIVATE -fPIC)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  plexaro_warnings(${name})
  if(T_PROPERTIES)
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60
                         PROPERTIES ${T_PROPERTIES})
  else()
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60)
  endif()
  plexaro_label_tests(${name} DISCOVERED LABELS ${T_LABELS} RUNS ${name})
endfunction()
