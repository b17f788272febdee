# SPDX-License-Identifier: MIT
# How a test is declared: declare_test() and declare_fixture().
# Included by tests/CMakeLists.txt, in its scope.

# Scratch files of the tests live here, each test in a folder of its own
# that it removes when it ends.
set(scratch_root ${CMAKE_CURRENT_BINARY_DIR}/scratch)
# CTest stops a test that stops its programs on time itself this long
# after its own time is up, so that the test reports why itself.
set(stop_margin 10)
# The session runner, which runs every session file and compares what the
# program wrote: for the session tests, the empty root, the release checks
# and the package's own tests.
set(session_runner ${CMAKE_CURRENT_SOURCE_DIR}/run_session.py)

# A distribution's build, with the project's options as they are, runs the
# tests that need nothing beyond its build dependencies: the unit tests and
# the sessions. The project's presets turn on the rest
# (PROCESORI_TOOL_TESTS): memcheck, the model, the code's and the
# documents' checks and installing.
set(tests_of_every_build unit session)

# declare_test(NAME COMMAND word... SECONDS seconds [STOPS_ITSELF]
#              [RUNS_THIS_BUILD] [FIXTURE] [LOW_PRIORITY] [NEEDS VARIABLE...])
# A test NAME, labelled with the first part of its name, that takes
# SECONDS on a quiet machine, scaled as time_limit() scales them. COMMAND
# runs as it is, unless a tool it NEEDS (a VARIABLE of the table of tools)
# is missing, and then it only says so. A test that cannot run here passes
# after saying "skipped: " and why, and counts as skipped. A command that
# STOPS_ITSELF on time (given its scaled time by the caller, time_limit())
# gets a margin more from CTest. A label other than those of every build
# is declared where PROCESORI_TOOL_TESTS is on, and a FIXTURE's step
# always. A LOW_PRIORITY test runs at niceness 10: a long one that nothing
# waits for, which then leaves the cores to the run's longest chain while
# that needs them.
function(declare_test name)
  cmake_parse_arguments(PARSE_ARGV 1 test "STOPS_ITSELF;RUNS_THIS_BUILD;FIXTURE;LOW_PRIORITY" "SECONDS" "COMMAND;NEEDS")
  string(REGEX REPLACE "\\..*" "" label ${name})
  if(NOT PROCESORI_TOOL_TESTS AND NOT test_FIXTURE AND NOT label IN_LIST tests_of_every_build)
    return()
  endif()
  set(runs_this_build "")
  if(test_RUNS_THIS_BUILD)
    set(runs_this_build RUNS_THIS_BUILD)
  endif()
  time_limit(seconds ${test_SECONDS} ${runs_this_build})
  set(timeout ${seconds})
  if(test_STOPS_ITSELF)
    math(EXPR timeout "${seconds} + ${stop_margin}")
  endif()
  foreach(tool IN LISTS test_NEEDS)
    if("${${tool}}" STREQUAL "")
      set(test_COMMAND ${CMAKE_COMMAND} -E echo "skipped: ${${tool}_MISSING}")
      break()
    endif()
  endforeach()
  if(test_LOW_PRIORITY AND NICE)
    set(test_COMMAND ${NICE} -n 10 ${test_COMMAND})
  endif()
  add_test(NAME ${name} COMMAND ${test_COMMAND})
  # A test writes nothing into the source tree, not even Python's bytecode
  # of the modules it imports.
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${timeout} SKIP_REGULAR_EXPRESSION "skipped: "
    ENVIRONMENT PYTHONDONTWRITEBYTECODE=1)
endfunction()

# declare_fixture(NAME SECONDS seconds [NEEDS VARIABLE...]
#                 SETUP step word... CLEANUP step word...)
# The fixture NAME: its two tests NAME.STEP, each of which runs its
# command, as declare_test() runs one with COMMAND and NEEDS.
function(declare_fixture name)
  cmake_parse_arguments(PARSE_ARGV 1 fixture "" "SECONDS" "NEEDS;SETUP;CLEANUP")
  foreach(role SETUP CLEANUP)
    list(POP_FRONT fixture_${role} step)
    declare_test(${name}.${step} SECONDS ${fixture_SECONDS} FIXTURE NEEDS ${fixture_NEEDS}
      COMMAND ${fixture_${role}})
    set_tests_properties(${name}.${step} PROPERTIES FIXTURES_${role} ${name})
  endforeach()
  set(fixtures ${fixtures} ${name} PARENT_SCOPE)
endfunction()
