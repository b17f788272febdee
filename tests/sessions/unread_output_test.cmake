# SPDX-License-Identifier: MIT
# The program must end by itself, with status 0, once its standard output
# has failed, however much input there is still to read:
#   yes b | procesori | head -c 10
#   yes b | procesori >/dev/full
#   yes b | procesori >&-
#   yes 'a P4 800 199.5' | (ulimit -f 16; procesori >file)
# and, fed one answer per prompt (as from a terminal) after its reader has
# gone, it must read nothing past the choice whose output failed: not the
# fields of a record, nor an ordinal to delete.
# The program runs as this build runs its programs, with `yes` as the
# endless input; the runs together may take SECONDS.
require_tool(YES yes coreutils)
require_tool(HEAD head coreutils)
require_tool(SH sh dash)
set(runs 7)
set(program ${program_under_test} ${EMULATOR} ${PROCESORI})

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

# A file-size limit is POSIX's: under it wine itself, which runs the
# Windows build's program here, dies of SIGXFSZ.
set(outputs "a pipe whose reader leaves after 10 bytes" "/dev/full" "a closed standard output")
if(WINDOWS)
  message(STATUS "into a file at its size limit: not run, as the limit is POSIX's and wine dies of SIGXFSZ")
  math(EXPR runs "${runs} - 1")
else()
  list(APPEND outputs "a file at its size limit")
endif()
math(EXPR run_seconds "${SECONDS} / ${runs}")
set(size_limit 16384)
foreach(output IN LISTS outputs)
  set(endless_input ${dies_with_the_script} ${YES} b)
  if(output STREQUAL "/dev/full")
    execute_process(COMMAND ${endless_input} COMMAND ${program}
      OUTPUT_FILE /dev/full RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  elseif(output STREQUAL "a closed standard output")
    execute_process(COMMAND ${endless_input} COMMAND ${SH} -c "exec \"$@\" >&-" sh ${program}
      RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  elseif(output STREQUAL "a file at its size limit")
    set(endless_input ${dies_with_the_script} ${YES} "a P4 800 199.5")
    # As bash's `ulimit -f 16` (dash counts its blocks in 512 bytes).
    execute_process(COMMAND ${endless_input} COMMAND ${program_under_test} ${PRLIMIT} --fsize=${size_limit}
        ${EMULATOR} ${PROCESORI}
      OUTPUT_FILE ${SCRATCH}/limited RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
    file(SIZE ${SCRATCH}/limited size)
    if(NOT size EQUAL size_limit)
      fail("into ${output}, endless input: the program wrote ${size} bytes, not the ${size_limit} the limit allows")
    endif()
  else()
    execute_process(COMMAND ${endless_input} COMMAND ${program} COMMAND ${HEAD} -c 10
      OUTPUT_VARIABLE head RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
    if(NOT head STREQUAL "Izaberite ")
      fail("the reader got \"${head}\", not the menu's first 10 bytes")
    endif()
  endif()
  program_status("${statuses}")
  if(NOT status STREQUAL "0")
    fail("into ${output}, endless input: the program ended with \"${status}\", not with status 0 within ${run_seconds} s")
  endif()
endforeach()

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
foreach(choice b a c)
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
