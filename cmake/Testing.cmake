# How the project's tests are declared and run. Included before the first test target.
include(GoogleTest)

# A Windows build's tests run under Wine through the project's wrapper, which tells Wine's own
# failure to start a program from the program's and ends one that overruns its time
# (script/lib/wine-run); the checked build's launcher also fails a test whose output holds a trap
# or heap report. Wine itself is needed only when the tests run: they are listed then too.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(RT_WINE_RUN ${PROJECT_SOURCE_DIR}/script/lib/wine-run)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${RT_WINE_RUN})
  if(RT_CHECKED)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/script/lib/checked_run.sh ${RT_WINE_RUN})
  endif()
  find_program(RT_WINE wine)
  if(NOT RT_WINE)
    message(STATUS "No wine: the tests build, but need Wine (script/bootstrap) to be listed and run")
  endif()
endif()

# rt_add_gtest(<name> SOURCES <files...> LABELS <area> [LIBRARIES <libraries...>]
#              [DEPENDS <targets...>] [TIME_LIMIT <seconds>] [COST <seconds>]
#              [PROPERTIES <test properties...>])
# A GoogleTest exe of the project whose tests CTest runs one by one, labelled with their area
# (ctest -L <area>). DEPENDS names the programs the tests start. TIME_LIMIT (60 s by default) is
# each test's whole time: CTest's own limit kills only the emulator and would leave the program
# running in the prefix, so under Wine the wrapper's limit, 30 s earlier, leaves it the time to
# print the backtraces of the program's threads and end its processes. On a small machine
# script/test makes the wrapper's limits longer (RT_TIME_SCALE, at most 4), and CTest's own limit
# is four times TIME_LIMIT, a stop for a wrapper that failed to stop. COST, about the seconds
# the exe's longest tests take, makes a parallel CTest start them first in a build's first run
# (later runs go by the times CTest has kept). The tests are listed when CTest runs, not after
# the build, so that a build needs no Wine. A parameterised test is named as GoogleTest names it
# (Suite.Test/CaseName, from the suite's name generator), not after its parameter's bytes.
function(rt_add_gtest name)
  cmake_parse_arguments(ARG "" "TIME_LIMIT;COST" "SOURCES;LABELS;LIBRARIES;DEPENDS;PROPERTIES"
                        ${ARGN})
  if(NOT ARG_SOURCES OR NOT ARG_LABELS)
    message(FATAL_ERROR "rt_add_gtest(${name}): SOURCES and LABELS are required")
  endif()
  if(NOT ARG_TIME_LIMIT)
    set(ARG_TIME_LIMIT 60)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES})
  rt_project_settings(${name})
  rt_test_code_settings(${name})
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  set(limits TIMEOUT ${ARG_TIME_LIMIT})
  if(RT_WINE_RUN)
    math(EXPR own "${ARG_TIME_LIMIT} - 30")
    math(EXPR backstop "${ARG_TIME_LIMIT} * 4")
    set(limits TIMEOUT ${backstop} ENVIRONMENT WINE_RUN_TIMEOUT=${own})
  endif()
  if(ARG_COST)
    list(APPEND limits COST ${ARG_COST})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES ${limits} LABELS "${ARG_LABELS}" ${ARG_PROPERTIES})
endfunction()

# rt_test_properties(<test...> LABELS <area> [TIME_LIMIT <seconds>]): the same limits and
# label for a test declared with add_test.
function(rt_test_properties)
  cmake_parse_arguments(ARG "" "TIME_LIMIT" "LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    message(FATAL_ERROR "rt_test_properties(${ARG_UNPARSED_ARGUMENTS}): LABELS is required")
  endif()
  if(NOT ARG_TIME_LIMIT)
    set(ARG_TIME_LIMIT 60)
  endif()
  set(properties TIMEOUT ${ARG_TIME_LIMIT} LABELS "${ARG_LABELS}")
  if(RT_WINE_RUN)
    math(EXPR own "${ARG_TIME_LIMIT} - 30")
    math(EXPR backstop "${ARG_TIME_LIMIT} * 4")
    set(properties TIMEOUT ${backstop} LABELS "${ARG_LABELS}" ENVIRONMENT WINE_RUN_TIMEOUT=${own})
  endif()
  set_tests_properties(${ARG_UNPARSED_ARGUMENTS} PROPERTIES ${properties})
endfunction()
