# SPDX-License-Identifier: MIT
# The program fed endless input by `yes` (YES) must end by itself, with
# status 0, once its standard output has failed, as in
#   yes b | procesori | head -c 10
#   yes b | procesori >/dev/full
#   yes b | procesori >&-
# PROGRAM runs behind WRAPPER, the command that runs this build's programs,
# if there is one; the three runs together may take SECONDS.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/helpers.cmake)
find_program(HEAD head REQUIRED)
find_program(SH sh REQUIRED)
math(EXPR run_seconds "${SECONDS} / 3")
set(endless_input ${dies_with_the_script} ${YES} b)
set(program ${program_under_test} ${WRAPPER} ${PROGRAM})
foreach(output "a pipe whose reader leaves after 10 bytes" "/dev/full" "a closed standard output")
  if(output STREQUAL "/dev/full")
    execute_process(COMMAND ${endless_input} COMMAND ${program}
      OUTPUT_FILE /dev/full RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  elseif(output STREQUAL "a closed standard output")
    execute_process(COMMAND ${endless_input} COMMAND ${SH} -c "exec \"$@\" >&-" sh ${program}
      RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
  else()
    execute_process(COMMAND ${endless_input} COMMAND ${program} COMMAND ${HEAD} -c 10
      OUTPUT_VARIABLE head RESULTS_VARIABLE statuses TIMEOUT ${run_seconds})
    if(NOT head STREQUAL "Izaberite ")
      fail("the reader got \"${head}\", not the menu's first 10 bytes")
    endif()
  endif()
  # On its time limit, CMake gives one reason for the whole pipeline.
  list(LENGTH statuses count)
  set(status "${statuses}")
  if(count GREATER 1)
    list(GET statuses 1 status)
  endif()
  if(NOT status STREQUAL "0")
    fail("into ${output}, endless input: the program ended with \"${status}\", not with status 0 within ${run_seconds} s")
  endif()
endforeach()
file(REMOVE_RECURSE ${SCRATCH})
