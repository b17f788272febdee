# SPDX-License-Identifier: MIT
# Stops the wine server that wine.start started for WINE_PREFIX in the
# run's temporary folder.
require_tool(WINESERVER)
execute_process(COMMAND ${in_the_runs_tmpdir} WINEPREFIX=${WINE_PREFIX} ${WINESERVER} -k)
