# SPDX-License-Identifier: MIT
# The web page's terminal against a Linux terminal's: terminal_test.py
# types the same keys into the page of the zip ZIP, in headless Chromium,
# and into the native program under tmux, and compares what the program
# read, what it wrote and the screens. The native program is built here,
# in SCRATCH, from the same sources, by the machine's own C++ compiler.
require_tool(PYTHON CHROMIUM CHROMEDRIVER TMUX STRACE)
execute_process(COMMAND ${dies_with_the_script} ${PYTHON} -c "import selenium" RESULT_VARIABLE status
  OUTPUT_QUIET ERROR_QUIET)
if(NOT status STREQUAL "0")
  skipped("python3's selenium module is not installed (Debian package python3-selenium)")
  return()
endif()
find_program(native_compiler NAMES c++ g++ NO_CACHE)
if(NOT native_compiler)
  skipped("the native program is built by the machine's C++ compiler, and none is installed (Debian package g++)")
  return()
endif()

# The build's settings, not the environment's: the native build is this
# machine's own.
run(${CMAKE_COMMAND} -E env --unset=CXX --unset=CXXFLAGS --unset=LDFLAGS ${CMAKE_COMMAND} -S ${SOURCE_DIR}
  -B ${SCRATCH}/native -DCMAKE_CXX_COMPILER=${native_compiler} -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
run(${CMAKE_COMMAND} --build ${SCRATCH}/native --target procesori --parallel ${TESTS_AT_ONCE})

file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${SCRATCH}/unpacked)
file(GLOB page ${SCRATCH}/unpacked/*/index.html)
run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/terminal_test.py ${page} --native ${SCRATCH}/native/procesori
  --sessions ${SOURCE_DIR}/tests/sessions --tmux ${TMUX} --strace ${STRACE} --chromium ${CHROMIUM}
  --chromedriver ${CHROMEDRIVER} --setpriv ${SETPRIV} --scratch ${SCRATCH} --seconds ${SESSION_SECONDS})
message(STATUS "${output}")
