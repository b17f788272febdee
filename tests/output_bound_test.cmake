# SPDX-License-Identifier: MIT
# A session whose program writes without end (`yes`, standing in for a
# broken build) must stop at its output bound, fail with a message saying
# so, and leave nothing behind in SCRATCH.
execute_process(
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${YES} -DINPUT=${INPUT} -DEXPECTED=${INPUT} -DSCRATCH=${SCRATCH}
    -DLIMIT=65536 -P ${CMAKE_CURRENT_LIST_DIR}/run_session.cmake
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(status STREQUAL "0" OR NOT output MATCHES "reached its bound of 65536 bytes")
  message(FATAL_ERROR "the session did not stop at its bound (${status}):\n${output}")
endif()
if(EXISTS ${SCRATCH})
  message(FATAL_ERROR "the session left ${SCRATCH} behind")
endif()
message(STATUS "stopped at the bound, nothing left behind")
