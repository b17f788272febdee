# SPDX-License-Identifier: MIT
# Runs PROGRAM (behind the optional WRAPPER command list) with INPUT as its
# standard input and checks exit status 0 and that its standard output
# equals EXPECTED byte for byte. With CRLF set, every line of EXPECTED is
# expected to end in CR LF instead of LF; what the program wrote is compared
# as it is. The output is kept in ACTUAL for diffing.
get_filename_component(actual_dir ${ACTUAL} DIRECTORY)
file(MAKE_DIRECTORY ${actual_dir})
execute_process(
  COMMAND ${WRAPPER} ${PROGRAM}
  INPUT_FILE ${INPUT}
  OUTPUT_FILE ${ACTUAL}
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "exit status ${status}, expected 0")
endif()

# Compared as hexadecimal digits, two per byte, so that every byte counts.
file(READ ${EXPECTED} expected HEX)
file(READ ${ACTUAL} actual HEX)
if(CRLF)
  string(REGEX REPLACE "(..)" "\\1 " expected "${expected}")
  string(REPLACE "0a " "0d0a" expected "${expected}")
  string(REPLACE " " "" expected "${expected}")
endif()
if(NOT expected STREQUAL actual)
  execute_process(COMMAND diff -u --strip-trailing-cr ${EXPECTED} ${ACTUAL})
  message(FATAL_ERROR "output differs from ${EXPECTED} (line ends: CRLF=${CRLF})")
endif()
