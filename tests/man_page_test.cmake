# SPDX-License-Identifier: MIT
# Renders the man page PAGE with every groff warning enabled, its UTF-8
# text read as such; any warning or error fails.
find_program(GROFF groff)
if(NOT GROFF)
  message(FATAL_ERROR "groff is needed to check the man page (Debian package groff-base)")
endif()
execute_process(
  COMMAND ${GROFF} -k -man -ww -z -Tutf8 ${PAGE}
  RESULT_VARIABLE status
  ERROR_VARIABLE warnings)
if(NOT status STREQUAL "0" OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "the man page does not render cleanly (${status}):\n${warnings}")
endif()
