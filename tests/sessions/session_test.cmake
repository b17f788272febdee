# SPDX-License-Identifier: MIT
# One end-to-end session: PROGRAM, this build's program unless another of
# the build's is given, run as the build runs its programs or, with
# MEMCHECK set, under valgrind's memcheck, reads INPUT and must write
# EXPECTED byte for byte and exit with status 0 within SECONDS, as
# run_session() in ../scripts/helpers.cmake checks; CRLF and LIMIT are
# passed on to it. With MACHINES_OWN set, PROGRAM is one of this machine's
# own programs instead, and runs as it is.
if(NOT PROGRAM)
  set(PROGRAM ${PROCESORI})
endif()
if(MACHINES_OWN)
  set(wrapper "")
elseif(MEMCHECK)
  require_tool(VALGRIND)
  set(wrapper ${MEMCHECK_COMMAND})
else()
  set(wrapper ${EMULATOR})
endif()
run_session(PROGRAM ${PROGRAM} WRAPPER ${wrapper} INPUT ${INPUT} EXPECTED ${EXPECTED} CRLF ${CRLF}
  LIMIT ${LIMIT} SECONDS ${SECONDS})
