set(VELTRANE_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

# veltrane_library(NAME [DEPS ...] [EXCLUDE file.cpp ...]): a static library of every
# .cpp in the folder but the excluded ones (a program body, say).
function(veltrane_library name)
  cmake_parse_arguments(A "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(x IN LISTS A_EXCLUDE)
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x})
  endforeach()
  add_library(${name} STATIC ${srcs})
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# veltrane_tests(NAME [DEPS ...]): one test program of every .cpp in tests/,
# each GoogleTest suite registered with CTest as NAME:Suite (cmake/TestSuites.cmake).
# Tests run headless.
function(veltrane_tests name)
  if(NOT VELTRANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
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
