# Run by CTest (through the include file moxel_discover_test_suites writes): lists the suites of one
# test executable and writes the CTest file that registers one test per suite. Its inputs are the
# MOXEL_SUITES_* variables the include file sets.

execute_process(
  COMMAND "${MOXEL_SUITES_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${MOXEL_SUITES_WORKING_DIRECTORY}"
  TIMEOUT 120
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "Listing the tests of ${MOXEL_SUITES_EXECUTABLE} failed (${result}):\n"
                      "${listing}${listing_errors}")
endif()

# A suite line is the suite's name and a dot, with a comment after it for typed suites; case lines
# are indented. Anything else the executable printed is not part of the listing.
string(REPLACE ";" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites)
foreach(line IN LISTS lines)
  if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

set(script "")
foreach(suite IN LISTS suites)
  set(name "${MOXEL_SUITES_TARGET}.${suite}")
  string(APPEND script
    "add_test([==[${name}]==] [==[${MOXEL_SUITES_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
    "set_tests_properties([==[${name}]==] PROPERTIES"
    " WORKING_DIRECTORY [==[${MOXEL_SUITES_WORKING_DIRECTORY}]==]"
    " TIMEOUT ${MOXEL_SUITES_TIMEOUT} SKIP_RETURN_CODE 77)\n")
endforeach()
if(NOT suites)
  string(APPEND script "add_test([==[${MOXEL_SUITES_TARGET}_HAS_NO_TESTS]==] ${MOXEL_SUITES_TARGET}_HAS_NO_TESTS)\n")
endif()
file(WRITE "${MOXEL_SUITES_FILE}" "${script}")
