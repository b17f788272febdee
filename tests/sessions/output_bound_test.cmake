# SPDX-License-Identifier: MIT
# A session whose program writes without end (`yes`, standing in for a
# broken build) must stop at its output bound, fail with a message saying
# so, and leave nothing behind in its scratch folder.
require_tool(YES)
set(session_scratch ${SCRATCH}/session)
execute_process(
  COMMAND ${dies_with_the_script} ${RUN_TEST} -DTEST_SCRIPT=${CMAKE_CURRENT_LIST_DIR}/session_test.cmake
    -DSCRATCH=${session_scratch} -DSECONDS=${SECONDS} -DPROGRAM=${YES} -DMACHINES_OWN=ON
    -DINPUT=${INPUT} -DEXPECTED=${INPUT} -DLIMIT=65536
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
# CMake folds the message's lines where it likes.
string(REGEX REPLACE "[ \n]+" " " words "${output}")
if(status STREQUAL "0" OR NOT words MATCHES "reached its bound of 65536 bytes")
  fail("the session did not stop at its bound (${status}):\n${output}")
endif()
if(EXISTS ${session_scratch})
  fail("the session left ${session_scratch} behind")
endif()
message(STATUS "stopped at the bound, nothing left behind")
