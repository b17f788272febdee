# SPDX-License-Identifier: MIT
# One end-to-end session: this build's program, run as the build runs its
# programs or, with MEMCHECK set, under valgrind's memcheck, reads INPUT
# and must write EXPECTED byte for byte and exit with status 0, as
# run_session() in ../scripts/helpers.cmake checks; CRLF, LIMIT and
# SECONDS are passed on to it. PROGRAM, if given, is one of this machine's
# own programs to run in its place.
set(wrapper ${EMULATOR})
if(MEMCHECK)
  set(wrapper ${MEMCHECK_COMMAND})
endif()
if(PROGRAM)
  set(wrapper "")
else()
  set(PROGRAM ${PROCESORI})
endif()
run_session(PROGRAM ${PROGRAM} WRAPPER ${wrapper} INPUT ${INPUT} EXPECTED ${EXPECTED} CRLF ${CRLF}
  LIMIT ${LIMIT} SECONDS ${SECONDS})
