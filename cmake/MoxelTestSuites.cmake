# moxel_discover_test_suites(<target> [TIMEOUT <seconds>])
#
# Registers a GoogleTest executable with CTest as one test per test suite, each running the suite's
# cases in one process (`--gtest_filter=<Suite>.*`). A process of a sanitizer build spends most of a
# second starting (relocating the executable, mapping the sanitizers' shadow, registering the
# engine's classes) and the same again in the leak check at exit, which one process per case paid
# for thousands of cases in every run; a suite's cases share their fixture's set-up code anyway.
# The suites are listed when CTest runs (as gtest_discover_tests' PRE_TEST mode does), so a rebuilt
# executable is listed again. The test of suite S of executable E is named "E.S": several
# executables hold suites of the same name. A suite whose every case was skipped exits with 77,
# which CTest reports as skipped (Tests/Support/RuntimeTestMain.cpp).

set(MOXEL_ADD_TEST_SUITES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/MoxelAddTestSuites.cmake")

function(moxel_discover_test_suites target)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  # Started hundreds of times a run: linked at a fixed address, an executable starts without the
  # loader patching its hundreds of thousands of address relocations (a quarter of the start-up).
  # The thread sanitizer's runtime expects a position-independent executable.
  if(NOT MOXEL_SANITIZER STREQUAL "thread")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 900)
  endif()
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake")
  set(tests_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${include_file}" CONTENT
"if(EXISTS \"$<TARGET_FILE:${target}>\")
  if(NOT EXISTS \"${tests_file}\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR
     NOT \"${tests_file}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(MOXEL_SUITES_TARGET \"${target}\")
    set(MOXEL_SUITES_EXECUTABLE \"$<TARGET_FILE:${target}>\")
    set(MOXEL_SUITES_WORKING_DIRECTORY \"${CMAKE_CURRENT_BINARY_DIR}\")
    set(MOXEL_SUITES_TIMEOUT \"${ARG_TIMEOUT}\")
    set(MOXEL_SUITES_FILE \"${tests_file}\")
    include(\"${MOXEL_ADD_TEST_SUITES_SCRIPT}\")
  endif()
  include(\"${tests_file}\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
