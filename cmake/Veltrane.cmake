set(VELTRANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# Batched build: the .cpp files of a library or test program are compiled a few at a time,
# each batch one compiler run of a generated file that includes them. The headers (the
# platform's, GoogleTest's) are then read, and their inline code generated, once per batch
# instead of once per file, which at -O0 under the sanitizers is most of a build's cost.
# The files of a batch share one scope, so names in anonymous namespaces and statics must
# differ within a folder (the build says which clash). The batch includes the files by
# their path in the tree, so that working trees elsewhere share compiler-cache entries.
option(VELTRANE_UNITY "Compile each library's and test program's sources in batches" ON)
set(VELTRANE_UNITY_BATCH 8 CACHE STRING "Sources per batch when VELTRANE_UNITY is on")

# veltrane_batch(TARGET OUT_VAR [ALONE file...] [SOURCES src...]): the sources to compile for
# TARGET: the batches of the given ones when batching is on, else the sources themselves. The
# ALONE files (paths relative to the folder) are compiled on their own: a file whose names
# cannot share a scope with its neighbours goes there until they are renamed.
function(veltrane_batch target out)
  cmake_parse_arguments(A "" "" "ALONE;SOURCES" ${ARGN})
  set(srcs ${A_SOURCES})
  list(LENGTH srcs n)
  if(NOT VELTRANE_UNITY OR n LESS 2)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  list(SORT srcs)
  set(alone "")
  foreach(x IN LISTS A_ALONE)
    list(APPEND alone ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  set(result "")
  set(batched "")
  set(batch "")
  set(count 0)
  set(index 0)
  foreach(src IN LISTS srcs ITEMS "")
    if(NOT src STREQUAL "" AND src IN_LIST alone)
      list(APPEND result ${src})
      continue()
    endif()
    if(NOT src STREQUAL "")
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      string(APPEND batch "#include \"${rel}\"\n")
      list(APPEND batched ${src})
      math(EXPR count "${count} + 1")
    endif()
    if(count GREATER 0 AND (count EQUAL VELTRANE_UNITY_BATCH OR src STREQUAL ""))
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_batch${index}.cpp)
      # Written only when it changes, so that a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one compiler run for these sources.\n${batch}")
      list(APPEND result ${file})
      set(batch "")
      set(count 0)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  # The batched sources stay in the target for IDEs, compiled only through their batch.
  set_source_files_properties(${batched} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${result} ${batched} PARENT_SCOPE)
endfunction()

# A file compiled inside a batch counts as an included one, and gcc would warn about every
# test fixture in an anonymous namespace.
if(VELTRANE_UNITY)
  add_compile_options($<$<COMPILE_LANG_AND_ID:CXX,GNU>:-Wno-subobject-linkage>)
endif()

# veltrane_library(NAME [DEPS ...] [EXCLUDE file.cpp ...] [ALONE file.cpp ...]): a static
# library of every .cpp in the folder but the excluded ones (a program body, say); the ALONE
# ones are compiled outside the batches.
function(veltrane_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  veltrane_batch(${name} srcs ALONE ${A_ALONE} SOURCES ${srcs})
  add_library(${name} STATIC ${srcs})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# veltrane_tests(NAME [DEPS ...] [ALONE tests/file.cpp ...]): one test program of every .cpp
# in tests/, each GoogleTest suite registered with CTest as NAME:Suite (cmake/TestSuites.cmake).
# Tests run headless, in a home and settings folder of the process's own.
function(veltrane_tests name)
  if(NOT VELTRANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  veltrane_batch(${name}_tests srcs ALONE ${A_ALONE} SOURCES ${srcs})
  # Every test program runs with a home and settings folder of its own (made and removed by it).
  add_executable(${name}_tests ${srcs} ${CMAKE_SOURCE_DIR}/platform/tests/support/PrivateHome.cpp)
  target_link_libraries(${name}_tests PRIVATE ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name}_tests PRIVATE
    VELTRANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VELTRANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # One process per suite rather than per test: under the sanitizers a process
  # start costs about a second, and the tests number thousands.
  set(include ${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_include.cmake)
  file(GENERATE OUTPUT ${include} CONTENT
    "set(PROGRAM \"$<TARGET_FILE:${name}_tests>\")\nset(NAME ${name})\nset(LIST \"${CMAKE_CURRENT_BINARY_DIR}/${name}_tests_suites.cmake\")\ninclude(\"${VELTRANE_CMAKE_DIR}/TestSuites.cmake\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
endfunction()

# veltrane_display_test(NAME COST SECONDS TIMEOUT SECONDS [LANE NAME] [LABELS ...] COMMAND ...): a test that
# drives a program on a virtual display of its own (xvfb-run), where the program and its X server work at once:
# it counts as two of ./test's jobs. COST, its seconds alone under the sanitizers, starts it before the test
# suites: a fresh clone has no times of an earlier run, and CTest would start these, the longest, last and all
# side by side. Tests of one LANE run one after the other (the runs of the whole program over the sample take
# two lanes: five side by side under the sanitizers each took three times as long, and a busy machine let
# their waits for a window run out).
function(veltrane_display_test name)
  cmake_parse_arguments(A "" "COST;TIMEOUT;LANE" "LABELS;COMMAND" ${ARGN})
  add_test(NAME ${name} COMMAND ${A_COMMAND})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} COST ${A_COST} PROCESSORS 2)
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
  if(A_LANE)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK ${A_LANE})
  endif()
endfunction()
