# SPDX-License-Identifier: MIT
# Compresses INPUT into OUTPUT as Debian wants it: best compression, and no
# file name or time stamp in the header, so the result depends only on the
# content.
get_filename_component(directory ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
execute_process(COMMAND ${GZIP} -9 -n -c ${INPUT} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "gzip failed on ${INPUT} (${status})")
endif()
