# Shared compile settings and the helpers that turn a subsystem's folders into one static
# library and one GoogleTest executable.

include(MoxelLayers)

set(MOXEL_WARNING_FLAGS -Wall -Wextra)
if(MOXEL_WERROR)
  list(APPEND MOXEL_WARNING_FLAGS -Werror)
endif()

# 16-byte compare-exchange for the lock-free containers.
add_compile_options(-mcx16)

# LLVM's linker links the large sanitizer builds with their debug information much faster than the
# default one.
find_program(MOXEL_LLD ld.lld)
if(MOXEL_LLD)
  add_link_options(-fuse-ld=lld)
endif()

if(MOXEL_SANITIZER STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(MOXEL_SANITIZER STREQUAL "thread")
  # The fences beside semaphores and thread flags are real synchronisation on the platform; the
  # thread sanitizer sees the semaphores themselves, so its note on fences is not an error here.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  add_link_options(-fsanitize=thread)
elseif(MOXEL_SANITIZER STREQUAL "fuzzer")
  # The libFuzzer build (clang). The libraries that hold the readers a fuzz target exercises carry
  # coverage counters for the fuzzer and ASan + UBSan (moxel_fuzz_instrument, called by the fuzz
  # targets of Tools/Fuzz); whatever else they link is compiled plain, which keeps the build cheap
  # and the fuzzer's coverage on the readers. Without optimisation the build compiles several
  # times faster, which is what the short runs of CI need; long runs by hand fuzz faster with
  # -DMOXEL_FUZZ_OPTIMIZATION=-O1. Line tables let the sanitizers name the line of a fault.
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "MOXEL_SANITIZER=fuzzer needs clang (the fuzz preset sets it)")
  endif()
  set(MOXEL_FUZZ_OPTIMIZATION "-O0" CACHE STRING "Optimisation of the fuzz build")
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "${MOXEL_FUZZ_OPTIMIZATION} -gline-tables-only")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "${MOXEL_FUZZ_OPTIMIZATION} -gline-tables-only")
  set(MOXEL_FUZZ_INSTRUMENTATION -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)
  add_compile_options(-fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT MOXEL_SANITIZER STREQUAL "")
  message(FATAL_ERROR "MOXEL_SANITIZER must be empty, 'address', 'thread' or 'fuzzer', not '${MOXEL_SANITIZER}'")
endif()

# moxel_fuzz_instrument(<targets>...): coverage and the sanitizers for the targets' own sources
# (fuzz builds only; once per target).
function(moxel_fuzz_instrument)
  foreach(target IN LISTS ARGN)
    get_target_property(done ${target} MOXEL_FUZZ_INSTRUMENTED)
    if(NOT done)
      target_compile_options(${target} PRIVATE ${MOXEL_FUZZ_INSTRUMENTATION})
      set_target_properties(${target} PROPERTIES MOXEL_FUZZ_INSTRUMENTED ON)
    endif()
  endforeach()
endfunction()

# Sources of a subsystem folder: every .cpp below it except those in Tests/ folders.
function(moxel_folder_sources out_var folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*.cpp" "${folder}/*.c")
  list(FILTER sources EXCLUDE REGEX "/Tests/")
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

function(moxel_folder_tests out_var folder)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${folder}/*/Tests/*.cpp" "${folder}/Tests/*.cpp")
  set(${out_var} ${sources} PARENT_SCOPE)
endfunction()

# moxel_subsystem(NAME <lib> FOLDERS <dirs...> [DEPENDS <libs...>])
# One static library made of the folders' sources, linked to the libraries it needs.
function(moxel_subsystem)
  cmake_parse_arguments(ARG "" "NAME" "FOLDERS;DEPENDS" ${ARGN})
  set(all_sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    moxel_folder_sources(sources "${folder}")
    list(APPEND all_sources ${sources})
  endforeach()
  moxel_layer_require(${ARG_NAME})
  moxel_layer_check_dependencies(${ARG_NAME} ${ARG_DEPENDS})
  moxel_layer_filter_sources(all_sources ${ARG_NAME} sources ${all_sources})
  if(NOT all_sources)
    # A subsystem whose first sources are still being written builds as an empty library.
    set(empty "${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME}_empty.cpp")
    file(WRITE "${empty}" "")
    list(APPEND all_sources "${empty}")
  endif()
  add_library(${ARG_NAME} STATIC ${all_sources})
  target_include_directories(${ARG_NAME} PUBLIC "${PROJECT_SOURCE_DIR}")
  target_compile_options(${ARG_NAME} PRIVATE ${MOXEL_WARNING_FLAGS})
  if(ARG_DEPENDS)
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPENDS})
  endif()
endfunction()

# moxel_subsystem_tests(NAME <exe> FOLDERS <dirs...> LIBS <library> [<libs...>])
# One GoogleTest executable of the folders' Tests/ sources that belong to the library (the first of
# LIBS; the others are what the tests use besides it, at most as high as it), registered with CTest.
function(moxel_subsystem_tests)
  cmake_parse_arguments(ARG "" "NAME" "FOLDERS;LIBS" ${ARGN})
  if(NOT MOXEL_BUILD_TESTS)
    return()
  endif()
  set(all_sources)
  foreach(folder IN LISTS ARG_FOLDERS)
    moxel_folder_tests(sources "${folder}")
    list(APPEND all_sources ${sources})
  endforeach()
  list(GET ARG_LIBS 0 library)
  moxel_layer_check_dependencies(${library} ${ARG_LIBS})
  moxel_layer_filter_sources(all_sources ${library} tests ${all_sources})
  if(NOT all_sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${all_sources})
  target_compile_options(${ARG_NAME} PRIVATE ${MOXEL_WARNING_FLAGS})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} MoxelTestMain GTest::gtest)
  moxel_use_test_header(${ARG_NAME})
  moxel_discover_test_suites(${ARG_NAME})
endfunction()

# Test sources compile without optimisation (the code under test keeps its build's optimisation):
# GoogleTest's assertion macros make optimising a test source several times dearer than the code
# it tests, for no gain. They compile against GoogleTest's header precompiled once, in the shared
# test entry point, with the same flags.
set(MOXEL_TEST_COMPILE_FLAGS -O0)
# The undefined-behaviour checks stay on the code under test; in the test sources they would add a
# third to the compile time of the whole suite (GoogleTest's macros expand to code that every check
# lands in), the largest part of a cold CI build. The address checks stay on everywhere.
if(MOXEL_SANITIZER STREQUAL "address")
  list(APPEND MOXEL_TEST_COMPILE_FLAGS -fno-sanitize=undefined)
endif()

function(moxel_use_test_header target)
  target_compile_options(${target} PRIVATE ${MOXEL_TEST_COMPILE_FLAGS})
  target_precompile_headers(${target} REUSE_FROM MoxelTestMain)
endfunction()
