# SPDX-License-Identifier: MIT
# One end-to-end session: PROGRAM (behind the optional WRAPPER command
# list) reads INPUT and must write EXPECTED byte for byte and exit with
# status 0, as run_session() in ../scripts/helpers.cmake checks; CRLF,
# LIMIT and SECONDS are passed on to it. SCRATCH is removed when the script
# ends, pass or fail.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/helpers.cmake)
run_session(PROGRAM ${PROGRAM} WRAPPER ${WRAPPER} INPUT ${INPUT} EXPECTED ${EXPECTED} CRLF ${CRLF}
  LIMIT ${LIMIT} SECONDS ${SECONDS})
file(REMOVE_RECURSE ${SCRATCH})
