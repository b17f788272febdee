# SPDX-License-Identifier: MIT
# The load and the tests' time limits: time_limit().
# Included by tests/CMakeLists.txt, in its scope.

# Every test states its time on a quiet machine that runs it alone, and
# one factor scales it: the load, how many programs share each core. Each
# build runs PROCESORI_TESTS_AT_ONCE tests at once (1, a plain ctest's;
# the project's presets set their test presets' jobs), and
# PROCESORI_BUILDS_AT_ONCE in the environment (1 where unset) says how many
# builds run their tests side by side on this machine, as .ci/run runs
# them; on fewer cores than programs each test gets its share of a core.
set(PROCESORI_TESTS_AT_ONCE 1 CACHE STRING "How many tests CTest runs at once: the test presets' jobs, which the project's presets state here too")
set(tests_at_once ${PROCESORI_TESTS_AT_ONCE})
if(NOT tests_at_once MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PROCESORI_TESTS_AT_ONCE must be a whole number from 1 up, not \"${tests_at_once}\"")
endif()
set(builds_at_once 1)
if(DEFINED ENV{PROCESORI_BUILDS_AT_ONCE})
  set(builds_at_once $ENV{PROCESORI_BUILDS_AT_ONCE})
endif()
if(NOT builds_at_once MATCHES "^[1-9][0-9]*$")
  message(FATAL_ERROR "PROCESORI_BUILDS_AT_ONCE must be a whole number from 1 up, not \"${builds_at_once}\"")
endif()
# nproc counts the cores this process may run on; CMake's own count would
# include those that taskset or a container leaves out.
execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT cores MATCHES "^[1-9][0-9]*$")
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
endif()
math(EXPR time_scale "(${builds_at_once} * ${tests_at_once} + ${cores} - 1) / ${cores}")
# The exception, which a test flags: this build's own programs run slower
# here under the sanitizers or under an emulator.
if(sanitizer_build)
  set(platform_slowdown 5)
elseif(emulator)
  set(platform_slowdown 4)
else()
  set(platform_slowdown 1)
endif()
math(EXPR slowdown "${platform_slowdown} * ${time_scale}")
message(STATUS "time limits: times ${time_scale} for the load (${builds_at_once} builds of ${tests_at_once} tests "
  "at once on ${cores} cores); for runs of this build's programs, times ${platform_slowdown} more")

# time_limit(VARIABLE SECONDS [RUNS_THIS_BUILD]): SECONDS, a quiet
# machine's, scaled by the load; with RUNS_THIS_BUILD, for a test that runs
# this build's programs, by their slowdown here too.
function(time_limit variable seconds)
  cmake_parse_arguments(PARSE_ARGV 2 limit "RUNS_THIS_BUILD" "" "")
  set(factor ${time_scale})
  if(limit_RUNS_THIS_BUILD)
    set(factor ${slowdown})
  endif()
  math(EXPR scaled "${seconds} * ${factor}")
  set(${variable} ${scaled} PARENT_SCOPE)
endfunction()
# One session of the program, wherever a test runs one: the end-to-end
# sessions, each of the model's, and the installed program's: its seconds
# on a quiet machine, and here.
set(quiet_session_seconds 10)
time_limit(session_seconds ${quiet_session_seconds} RUNS_THIS_BUILD)
