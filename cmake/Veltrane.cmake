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
# each GoogleTest case registered with CTest. Tests run headless.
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
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTRANE_HEADLESS=1"
    DISCOVERY_TIMEOUT 60)
endfunction()
