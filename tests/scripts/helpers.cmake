# SPDX-License-Identifier: MIT
# The functions of the test scripts, which run_test.cmake includes before
# it runs one. SCRATCH is the script's folder of its own, made anew here;
# the tools the script runs keep their temporary files there too (lintian,
# for one, leaves a file behind in the temporary folder on every run).
#
# Every program a script starts gets SIGKILL when the script's process
# ends, however it ends (setpriv's parent-death signal, which lasts through
# exec): a script stopped by Ctrl-C or by CTest's time limit leaves nothing
# running.
if(NOT SCRATCH)
  message(FATAL_ERROR "a test script needs SCRATCH, a folder of its own")
endif()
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
set(program_under_test ${dies_with_the_script} ${in_the_runs_tmpdir})
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/tmp)
set(ENV{TMPDIR} ${SCRATCH}/tmp)

# fail(TEXT): removes SCRATCH and fails with TEXT; it and the release
# files' other functions are the packaging's own.
set(remove_on_failure ${SCRATCH})
include(${CMAKE_CURRENT_LIST_DIR}/../../packaging/functions.cmake)

# skipped(TEXT): says that the test is skipped, and why; the script
# returns after it, and the test counts as skipped.
function(skipped text)
  message("skipped: ${text}")
endfunction()

# require_tool(VARIABLE TOOL PACKAGE): at a script's top level, ends the
# script as a skipped test, naming TOOL and the Debian PACKAGE that brings
# it, unless VARIABLE holds the tool that the build found. A macro, so that
# its return() ends the script itself: no check is left out of a test that
# passes.
macro(require_tool variable tool package)
  if(NOT ${variable})
    skipped("${tool} is not installed (Debian package ${package})")
    return()
  endif()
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
#             [CRLF bool] [LIMIT bytes] [SECONDS s] [WHO text])
# Runs PROGRAM, behind the WRAPPER command that runs this build's programs
# if there is one, with INPUT as its standard input, and fails unless it
# exits with status 0 and its standard output equals EXPECTED byte for
# byte. With CRLF true every line of EXPECTED is expected to end in CR LF
# instead of LF; what the program wrote is compared as it is. Its output
# goes to a file in SCRATCH, which may grow to LIMIT bytes (1 MiB; prlimit
# stops the program there), and the program may run for SECONDS (10).
# WHO names the program in a failure's first line ("the program").
function(run_session)
  cmake_parse_arguments(PARSE_ARGV 0 session "" "PROGRAM;INPUT;EXPECTED;CRLF;LIMIT;SECONDS;WHO" "WRAPPER")
  if(NOT session_LIMIT)
    set(session_LIMIT 1048576)
  endif()
  if(NOT session_SECONDS)
    set(session_SECONDS 10)
  endif()
  if(NOT session_WHO)
    set(session_WHO "the program")
  endif()
  set(actual ${SCRATCH}/session_output)
  execute_process(
    COMMAND ${program_under_test} ${PRLIMIT} --fsize=${session_LIMIT} ${session_WRAPPER} ${session_PROGRAM}
    INPUT_FILE ${session_INPUT}
    OUTPUT_FILE ${actual}
    RESULT_VARIABLE status
    TIMEOUT ${session_SECONDS})

  # Compared as hexadecimal digits, two per byte, so that every byte counts.
  file(SIZE ${actual} size)
  file(READ ${session_EXPECTED} expected HEX)
  file(READ ${actual} output HEX)
  if(session_CRLF)
    string(REGEX REPLACE "(..)" "\\1 " expected "${expected}")
    string(REPLACE "0a " "0d0a" expected "${expected}")
    string(REPLACE " " "" expected "${expected}")
  endif()
  set(problem "")
  if(size GREATER_EQUAL session_LIMIT)
    set(problem "the output reached its bound of ${session_LIMIT} bytes and the program was stopped")
  elseif(NOT status STREQUAL "0")
    set(problem "exit status ${status}, expected 0 (time allowed: ${session_SECONDS} s)")
  elseif(NOT expected STREQUAL output)
    set(difference "")
    if(DIFF)
      execute_process(COMMAND ${DIFF} -u --strip-trailing-cr ${session_EXPECTED} ${actual} OUTPUT_VARIABLE difference)
    endif()
    string(SUBSTRING "${difference}" 0 8000 difference)
    set(problem "output differs from ${session_EXPECTED} (line ends: CRLF=${session_CRLF}):\n${difference}")
  endif()
  if(problem)
    fail("${session_WHO} failed its session ${session_INPUT}: ${problem}")
  endif()
  file(REMOVE ${actual})
endfunction()
