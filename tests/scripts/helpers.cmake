# SPDX-License-Identifier: MIT
# The functions of the test scripts, which run_test.cmake includes before
# it makes the script's folder SCRATCH and runs the script. Its commands,
# each described where it is defined:
#
#   run(COMMAND...)                  runs a command, which must succeed; its output in `output`
#   run_session(PROGRAM ... )        runs a program on an input, whose output must be the one expected
#   skipped(TEXT)                    says that the test is skipped, and why
#   require_tool(VARIABLE...)        ends the script as skipped unless each tool was found
#
# and, from the packaging's functions (packaging/functions.cmake), which it
# includes:
#
#   fail(TEXT)                       removes SCRATCH and fails the test
#   commit_time(VARIABLE SOURCE_DIR GIT)
#                                    the time a release's files carry
#
# Its variables: `dies_with_the_script`, the words in front of any command
# that must end with the script, and `launch_prefix`, those in front of a
# program under test. What the build gives every script (its programs, the
# tools, SESSION_INPUT and SESSION_EXPECTED, the times) is listed in
# test_config.cmake.in.
#
# Every program a script starts gets SIGKILL when the script's process
# ends, however it ends (setpriv's parent-death signal, which lasts through
# exec): a script stopped by Ctrl-C or by CTest's time limit leaves nothing
# running.
set(dies_with_the_script ${SETPRIV} --pdeathsig KILL)
# A program under test keeps the test run's own temporary folder, not the
# script's: wine finds its server through it, the one that wine.start has
# started, where a server of its own would cost seconds per run. env execs
# its command, so the parent-death signal reaches the program.
if(DEFINED ENV{TMPDIR})
  set(in_the_runs_tmpdir ${ENV_COMMAND} TMPDIR=$ENV{TMPDIR})
else()
  set(in_the_runs_tmpdir ${ENV_COMMAND} -u TMPDIR)
endif()
# The words in front of a command that starts a program under test, or the
# emulator that runs it: it dies with the script, in the run's TMPDIR.
set(launch_prefix ${dies_with_the_script} ${in_the_runs_tmpdir})

# fail(TEXT): removes SCRATCH and fails with TEXT; it and the functions
# that the build shares are the packaging's own.
set(remove_on_failure ${SCRATCH})
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/functions.cmake)

# skipped(TEXT): says that the test is skipped, and why; the script
# returns after it, and the test counts as skipped.
function(skipped text)
  message("skipped: ${text}")
endfunction()

# require_tool(VARIABLE...): at a script's top level, ends the script as a
# skipped test, naming the tool and the Debian package that brings it (as
# the build's table of tools has them), unless each VARIABLE holds the tool
# that the build found. A macro, so that its return() ends the script
# itself: no check is left out of a test that passes.
macro(require_tool)
  foreach(required_tool ${ARGV})
    if(NOT DEFINED ${required_tool}_MISSING)
      fail("require_tool(${required_tool}): no such tool in the build's table of tools")
    endif()
    # Compared as text: if() would take YES, a variable's name, for true.
    if("${${required_tool}}" STREQUAL "")
      skipped("${${required_tool}_MISSING}")
      return()
    endif()
  endforeach()
endmacro()

# run(COMMAND...): runs the command and fails unless its status is 0; its
# standard output and error, together, are left in `output`.
function(run)
  execute_process(COMMAND ${dies_with_the_script} ${ARGV}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    fail("${ARGV} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# run_session(PROGRAM path INPUT file EXPECTED file [WRAPPER command...]
#             SECONDS s [CRLF bool] [LIMIT bytes] [WHO text])
# Runs PROGRAM, behind the WRAPPER command that runs this build's programs
# if there is one, on the session INPUT (FOLDER/NAME.in) through the
# session runner (../run_session.py), which fails it unless it exits with
# status 0 within SECONDS having written EXPECTED byte for byte: NAME.out,
# or with CRLF true, where every line is expected to end in CR LF instead
# of LF, NAME.windows.out where there is one. Its output may grow to LIMIT
# bytes (1 MiB). WHO names the program in a failure's first line ("the
# program").
function(run_session)
  cmake_parse_arguments(PARSE_ARGV 0 session "" "PROGRAM;INPUT;EXPECTED;CRLF;LIMIT;SECONDS;WHO" "WRAPPER")
  if(NOT session_SECONDS)
    fail("run_session() needs SECONDS, the time the program may take")
  endif()
  if("${PYTHON}" STREQUAL "")
    fail("run_session(): the session runner needs ${PYTHON_MISSING}")
  endif()
  if(NOT session_WHO)
    set(session_WHO "the program")
  endif()
  get_filename_component(folder ${session_INPUT} DIRECTORY)
  get_filename_component(name ${session_INPUT} NAME)
  string(REGEX REPLACE "\\.in$" "" name "${name}")
  set(options --seconds ${session_SECONDS} --sessions ${folder} --scratch ${SCRATCH})
  set(compared ${folder}/${name}.out)
  if(session_CRLF)
    list(APPEND options --windows)
    if(EXISTS ${folder}/${name}.windows.out)
      set(compared ${folder}/${name}.windows.out)
    endif()
  endif()
  if(NOT session_EXPECTED STREQUAL compared)
    fail("run_session(): the runner compares ${session_INPUT}'s output with ${compared}, not ${session_EXPECTED}")
  endif()
  if(session_LIMIT)
    list(APPEND options --bound ${session_LIMIT})
  endif()
  execute_process(
    COMMAND ${dies_with_the_script} ${PYTHON} ${SESSION_RUNNER} ${options} ${name}
      -- ${in_the_runs_tmpdir} ${session_WRAPPER} ${session_PROGRAM}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    fail("${session_WHO} failed its session ${session_INPUT} (${status}):\n${output}")
  endif()
endfunction()
