# Read by ctest (a directory's TEST_INCLUDE_FILES): one test per GoogleTest suite
# of PROGRAM, each running the program once with a filter for its suite, so that
# a suite's tests share one process start. The list is made again whenever the
# program is newer than it. Set on the include: PROGRAM, NAME, LIST.
if(NOT EXISTS "${PROGRAM}")
  add_test("${NAME}_NOT_BUILT" "${PROGRAM}")
  return()
endif()
if(NOT EXISTS "${LIST}" OR "${PROGRAM}" IS_NEWER_THAN "${LIST}")
  # ctest reads this file without CMAKE_COMMAND set: the environment goes in directly.
  set(ENV{QT_QPA_PLATFORM} offscreen)
  set(ENV{VELTRANE_HEADLESS} 1)
  execute_process(
    COMMAND "${PROGRAM}" --gtest_list_tests
    OUTPUT_VARIABLE listing RESULT_VARIABLE rc TIMEOUT 120)
  if(NOT rc EQUAL 0)
    # The program does not even list its tests: run it whole, so that the failure shows.
    add_test("${NAME}:ALL" "${PROGRAM}")
    set_tests_properties("${NAME}:ALL" PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELTRANE_HEADLESS=1")
    return()
  else()
    string(REPLACE "\n" ";" lines "${listing}")
    set(body "")
    foreach(line IN LISTS lines)
      # Suite lines start in the first column and end with "." (before any "# TypeParam" note).
      if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
        set(suite "${CMAKE_MATCH_1}")
        if(suite MATCHES "^DISABLED_|/DISABLED_")
          continue()
        endif()
        string(APPEND body
          "add_test(\"${NAME}:${suite}\" \"${PROGRAM}\" \"--gtest_filter=${suite}.*\")\n"
          "set_tests_properties(\"${NAME}:${suite}\" PROPERTIES ENVIRONMENT \"QT_QPA_PLATFORM=offscreen;VELTRANE_HEADLESS=1\""
          " LABELS \"${NAME}\")\n")
      endif()
    endforeach()
    file(WRITE "${LIST}" "${body}")
  endif()
endif()
include("${LIST}")
