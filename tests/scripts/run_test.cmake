# SPDX-License-Identifier: MIT
# Runs one test script, TEST_SCRIPT, as every test script is run: with the
# build's programs and tools from TEST_CONFIG (the test_config.cmake that
# the build writes), the functions of helpers.cmake, and SCRATCH, the
# script's folder of its own, made anew before it runs and removed after,
# pass or fail: fail() removes it before it stops the script. SECONDS is
# the script's time, scaled to this build and this machine's load.
cmake_minimum_required(VERSION 3.20)
include(${TEST_CONFIG})
include(${CMAKE_CURRENT_LIST_DIR}/helpers.cmake)
include(${TEST_SCRIPT})
file(REMOVE_RECURSE ${SCRATCH})
