# SPDX-License-Identifier: MIT
# ACTION=start: makes the wine prefix that EMULATOR names (the command that
# runs a Windows program: env, the prefix's variables, wine) and starts a
# persistent wine server for it; ACTION=stop: stops that server. The server
# stays for SECONDS after its last program has ended, not for ever, so that
# a run stopped before wine.stop leaves it behind only that long. It is
# the server of the run's temporary folder, where the programs under test
# find it.
list(POP_BACK EMULATOR wine)
set(environment ${in_the_runs_tmpdir} ${EMULATOR})
foreach(setting IN LISTS EMULATOR)
  if(setting MATCHES "^WINEPREFIX=(.*)$")
    set(prefix ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT prefix)
  fail("no WINEPREFIX in the emulator command: ${EMULATOR}")
endif()

if(ACTION STREQUAL "stop")
  execute_process(COMMAND ${environment} ${WINESERVER} -k)
  return()
endif()

file(MAKE_DIRECTORY ${prefix})
# The server's output goes to a file: a pipe held open by the server would
# keep the test waiting until the server ends.
execute_process(COMMAND ${environment} ${WINESERVER} -p${SECONDS}
  OUTPUT_FILE ${prefix}/wineserver.log ERROR_FILE ${prefix}/wineserver.log
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  fail("wineserver -p${SECONDS} failed (${status})")
endif()
execute_process(COMMAND ${environment} ${wine} wineboot --init
  OUTPUT_FILE ${prefix}/wineboot.log ERROR_FILE ${prefix}/wineboot.log
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(READ ${prefix}/wineboot.log log)
  fail("wineboot failed (${status}):\n${log}")
endif()
