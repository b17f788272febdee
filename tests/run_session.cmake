# SPDX-License-Identifier: MIT
# Runs PROGRAM (behind the optional WRAPPER command list) with INPUT as its
# standard input and checks exit status 0 and that its standard output
# equals EXPECTED byte for byte. With CRLF set, every line of EXPECTED is
# expected to end in CR LF instead of LF; what the program wrote is compared
# as it is.
#
# The output goes to a file in SCRATCH, a folder of this run's own that is
# removed before the script ends, pass or fail. The file may grow to LIMIT
# bytes (prlimit stops the program there), and the program may run for
# SECONDS.
cmake_minimum_required(VERSION 3.20)
if(NOT LIMIT)
  set(LIMIT 1048576)
endif()
if(NOT SECONDS)
  set(SECONDS 10)
endif()
find_program(PRLIMIT prlimit REQUIRED)
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
set(actual ${SCRATCH}/output)
execute_process(
  COMMAND ${PRLIMIT} --fsize=${LIMIT} ${WRAPPER} ${PROGRAM}
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${actual}
  RESULT_VARIABLE status
  TIMEOUT ${SECONDS})

# Compared as hexadecimal digits, two per byte, so that every byte counts.
file(SIZE ${actual} size)
file(READ ${EXPECTED} expected HEX)
file(READ ${actual} output HEX)
if(CRLF)
  string(REGEX REPLACE "(..)" "\\1 " expected "${expected}")
  string(REPLACE "0a " "0d0a" expected "${expected}")
  string(REPLACE " " "" expected "${expected}")
endif()
set(difference "")
if(NOT expected STREQUAL output)
  execute_process(COMMAND diff -u --strip-trailing-cr ${EXPECTED} ${actual} OUTPUT_VARIABLE difference)
  string(SUBSTRING "${difference}" 0 8000 difference)
endif()
file(REMOVE_RECURSE ${SCRATCH})

if(size GREATER_EQUAL LIMIT)
  message(FATAL_ERROR "the output reached its bound of ${LIMIT} bytes and the program was stopped")
endif()
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0 (time allowed: ${SECONDS} s)")
endif()
if(NOT expected STREQUAL output)
  message(FATAL_ERROR "output differs from ${EXPECTED} (line ends: CRLF=${CRLF}):\n${difference}")
endif()
