# SPDX-License-Identifier: MIT
# The source package's own tests (debian/tests), the end-to-end sessions
# against the installed /usr/bin/procesori, run by autopkgtest in the
# unshare testbed on the bookworm chroot (CHROOT/bookworm.tar), with the
# .deb among the release files (RELEASE_FILES) installed there: never on
# this machine.
# -U updates the testbed's package lists, without which the tests'
# dependencies cannot be installed.
include(${CMAKE_CURRENT_LIST_DIR}/debian_functions.cmake)
require_tool(AUTOPKGTEST)
require_subordinate_ids()
require_chroot()
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
require_release_file(dsc procesori_${VERSION}-1.dsc)
require_release_file(deb procesori_${VERSION}-1_amd64.deb)
execute_process(
  COMMAND ${dies_with_the_script} ${ENV_COMMAND} HOME=${SCRATCH}
    ${AUTOPKGTEST} --no-built-binaries -U --output-dir ${SCRATCH}/results ${deb} ${dsc}
    -- unshare --tarball ${CHROOT}/bookworm.tar
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(LENGTH "${output}" length)
if(length GREATER 20000)
  math(EXPR from "${length} - 20000")
  string(SUBSTRING "${output}" ${from} -1 output)
endif()
# 0: every test passed; 8: there was none to run, which fails here too.
if(NOT status STREQUAL "0")
  fail("autopkgtest failed (${status}):\n${output}")
endif()
file(READ ${SCRATCH}/results/summary summary)
if(NOT summary MATCHES "sessions +PASS")
  fail("autopkgtest ran no passing \"sessions\" test:\n${summary}")
endif()
message(STATUS "autopkgtest, in an unshare testbed:\n${summary}")
