# SPDX-License-Identifier: MIT
# The program must end by itself, with status 0, once its standard output
# has failed, however much input there is still to read:
#   yes b | procesori | head -c 10
#   yes b | procesori >/dev/full
#   yes b | procesori >&-
# and, fed one answer per prompt (as from a terminal) after its reader has
# gone, it must read nothing past the choice whose output failed: not the
# fields of a record, nor an ordinal to delete. The outputs into which
# endless input runs are checked here for Windows and WASI alone: a POSIX
# build checks them, with records and listings, the file at its size limit
# and what it holds, in streams_test.cpp (UnreadOutput), which those do not
# build. The choices answered after the reader has gone are checked here
# in every build.
# The program runs as this build runs its programs, with `yes` as the
# endless input; the runs together may take SECONDS.
require_tool(YES HEAD SH)
set(program ${launch_prefix} ${EMULATOR} ${PROCESORI})
set(endless_input ${dies_with_the_script} ${YES} b)

# The status of the pipeline's second command, the program's; on its time
# limit CMake gives one reason for the whole pipeline.
function(program_status statuses)
  list(LENGTH statuses count)
  set(status "${statuses}")
  if(count GREATER 1)
    list(GET statuses 1 status)
  endif()
  set(status "${status}" PARENT_SCOPE)
endfunction()

# Each output that fails, as a function into_KIND() that runs the program
# on endless input into it and leaves the pipeline's statuses in
# `statuses`, failing itself where what came out is wrong.
function(into_leaving_reader)
  execute_process(COMMAND ${endless_input} COMMAND ${program} COMMAND ${HEAD} -c 10
    OUTPUT_VARIABLE head RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  if(NOT head STREQUAL "Izaberite ")
    fail("the reader got \"${head}\", not the menu's first 10 bytes")
  endif()
  set(statuses "${statuses}" PARENT_SCOPE)
endfunction()
function(into_full_device)
  execute_process(COMMAND ${endless_input} COMMAND ${program}
    OUTPUT_FILE /dev/full RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  set(statuses "${statuses}" PARENT_SCOPE)
endfunction()
function(into_closed_output)
  execute_process(COMMAND ${endless_input} COMMAND ${SH} -c "exec \"$@\" >&-" sh ${program}
    RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  set(statuses "${statuses}" PARENT_SCOPE)
endfunction()
# The outputs, each KIND and what it is, on Windows and WASI; then the
# choices that are answered after the reader has gone. Each is a run of its
# own, and the runs share SECONDS.
set(outputs "")
if(WINDOWS OR WASI)
  set(outputs
    leaving_reader "a pipe whose reader leaves after 10 bytes"
    full_device /dev/full)
endif()
# node, which runs the WASI build's module here, opens /dev/null in place
# of a standard stream that is closed when it starts: the module never
# sees a closed output.
if(WINDOWS)
  list(APPEND outputs closed_output "a closed standard output")
elseif(WASI)
  message(STATUS "into a closed standard output: not run, as node gives the module /dev/null in its place")
endif()
set(choices b a c)
list(LENGTH outputs output_words)
list(LENGTH choices runs)
math(EXPR runs "${output_words} / 2 + ${runs}")
math(EXPR run_seconds "${SECONDS} / ${runs}")

while(outputs)
  list(POP_FRONT outputs kind output)
  cmake_language(CALL into_${kind})
  program_status("${statuses}")
  if(NOT status STREQUAL "0")
    fail("into ${output}, endless input: the program ended with \"${status}\", not with status 0 within ${run_seconds} s")
  endif()
endwhile()

# The reader takes the first bytes of the menu and goes; only then does
# the feeder answer, with a choice, and once the program has ended, or
# after a pause if it has not, with the rest of a record. A program that
# has ended by then has closed its input, and the feeder's second answer
# ends the feeder with SIGPIPE; one still running takes it. The pause is
# as long as a run may take, but a program that ends is not waited for:
# the shell that runs it closes its own copy of the input and leaves a mark
# once it has ended, and passes on its status.
math(EXPR pause "${run_seconds} / 2")
math(EXPR pause_ticks "${pause} * 20")
set(reader_gone ${SCRATCH}/reader_gone)
set(program_ended ${SCRATCH}/program_ended)
foreach(choice IN LISTS choices)
  file(REMOVE ${reader_gone} ${program_ended})
  execute_process(
    COMMAND ${dies_with_the_script} ${SH} -c
      "while [ ! -e \"$1\" ]; do sleep 0.05; done; echo \"$2\"; ticks=0
      while [ ! -e \"$4\" ] && [ $ticks -lt \"$3\" ]; do sleep 0.05; ticks=$((ticks + 1)); done
      echo 'P4 800 199.5'"
      sh ${reader_gone} ${choice} ${pause_ticks} ${program_ended}
    COMMAND ${dies_with_the_script} ${SH} -c "mark=$1; shift; \"$@\"; status=$?; exec 0<&-; : >\"$mark\"; exit $status"
      sh ${program_ended} ${program}
    COMMAND ${dies_with_the_script} ${SH} -c "${HEAD} -c 10 >/dev/null; exec 0<&-; : >\"$1\"" sh ${reader_gone}
    RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  program_status("${statuses}")
  list(GET statuses 0 feeder)
  if(NOT status STREQUAL "0")
    fail("choice ${choice} after the reader had gone: the program ended with \"${status}\", not with status 0 within ${run_seconds} s")
  endif()
  if(NOT feeder STREQUAL "SIGPIPE")
    fail("choice ${choice} after the reader had gone: the program was still reading its input ${pause} s later (the feeder ended with \"${feeder}\")")
  endif()
endforeach()
