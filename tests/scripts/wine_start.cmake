# SPDX-License-Identifier: MIT
# Makes the wine prefix WINE_PREFIX, where EMULATOR (the command that runs
# a Windows program) keeps its state, and starts a persistent wine server
# for it. The server stays for SECONDS after its last program has ended,
# not for ever, so that a run stopped before wine.stop leaves it behind
# only that long. It is the server of the run's temporary folder, where
# the programs under test find it.
require_tool(WINESERVER)
file(MAKE_DIRECTORY ${WINE_PREFIX})
# The server's output goes to a file: a pipe held open by the server would
# keep the test waiting until the server ends.
execute_process(COMMAND ${in_the_runs_tmpdir} WINEPREFIX=${WINE_PREFIX} ${WINESERVER} -p${SECONDS}
  OUTPUT_FILE ${WINE_PREFIX}/wineserver.log ERROR_FILE ${WINE_PREFIX}/wineserver.log
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  fail("wineserver -p${SECONDS} failed (${status})")
endif()
execute_process(COMMAND ${in_the_runs_tmpdir} ${EMULATOR} wineboot --init
  OUTPUT_FILE ${WINE_PREFIX}/wineboot.log ERROR_FILE ${WINE_PREFIX}/wineboot.log
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  file(READ ${WINE_PREFIX}/wineboot.log log)
  fail("wineboot failed (${status}):\n${log}")
endif()
