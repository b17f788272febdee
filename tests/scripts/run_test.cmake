# SPDX-License-Identifier: MIT
# Runs one test script as every test script is run:
#   cmake -DTEST_CONFIG=file -P run_test.cmake -DTEST_SCRIPT=file
#         -DSCRATCH=folder -DSECONDS=s [-DNAME=VALUE...]
# with the build's programs and tools from TEST_CONFIG (the test_config.cmake
# that the build writes, which holds this command as RUN_TEST), the
# functions of helpers.cmake, and SCRATCH, the script's folder of its own,
# made anew here before the script runs and removed after, pass or fail:
# fail() removes it before it stops the script. SECONDS is the script's
# time, scaled to this build and this machine's load. The settings come
# after the runner's name, so that the command's first words are the same
# for every script; they are read here as -D would read them.
cmake_minimum_required(VERSION 3.20)
include(${TEST_CONFIG})
# The arguments after the runner's own file, the one after -P.
math(EXPR last "${CMAKE_ARGC} - 1")
set(state options)
foreach(at RANGE 1 ${last})
  set(argument "${CMAKE_ARGV${at}}")
  if(state STREQUAL "settings")
    if(NOT argument MATCHES "^-D([A-Za-z_][A-Za-z0-9_]*)=(.*)$")
      message(FATAL_ERROR "the script runner takes -DNAME=VALUE after its name, not \"${argument}\"")
    endif()
    set(${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  elseif(state STREQUAL "runner")
    set(state settings)
  elseif(argument STREQUAL "-P")
    set(state runner)
  endif()
endforeach()
foreach(needed TEST_SCRIPT SCRATCH SECONDS)
  if(NOT ${needed})
    message(FATAL_ERROR "a test script runs with ${needed} set")
  endif()
endforeach()
unset(state)
unset(argument)
unset(last)
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)
# The tools the script runs keep their temporary files in its folder too
# (lintian, for one, leaves a file behind in the temporary folder on every
# run).
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/tmp)
set(ENV{TMPDIR} ${SCRATCH}/tmp)
include(${TEST_SCRIPT})
file(REMOVE_RECURSE ${SCRATCH})
