# SPDX-License-Identifier: MIT
# Makes the Windows zip from the build in BUILD_DIR, unpacks it into a fresh
# folder under SCRATCH, checks that it holds exactly the program, the README
# and the license in one folder PACKAGE_NAME, and runs the program found
# there (under wine, as this build runs its programs) on SESSION_INPUT, whose
# output must be SESSION_EXPECTED with CR LF line ends. The program may import
# no DLL but Windows' own (OBJDUMP), and must be stripped, carry no time
# stamp and have its version resource for VERSION (read by PYTHON's pefile
# module).
require_tool(PYTHON OBJDUMP)
execute_process(COMMAND ${dies_with_the_script} ${PYTHON} -c "import pefile" RESULT_VARIABLE status
  OUTPUT_QUIET ERROR_QUIET)
if(NOT status STREQUAL "0")
  skipped("python3's pefile module is not installed (Debian package python3-pefile)")
  return()
endif()
file(MAKE_DIRECTORY ${SCRATCH}/unpacked)
run(${CMAKE_CPACK_COMMAND} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}/package)
set(zip ${SCRATCH}/package/${PACKAGE_NAME}.zip)
if(NOT EXISTS ${zip})
  fail("no ${PACKAGE_NAME}.zip:\n${output}")
endif()

file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${SCRATCH}/unpacked)
file(GLOB_RECURSE contents RELATIVE ${SCRATCH}/unpacked ${SCRATCH}/unpacked/*)
list(SORT contents)
set(wanted ${PACKAGE_NAME}/LICENSE ${PACKAGE_NAME}/README.md ${PACKAGE_NAME}/procesori.exe)
if(NOT contents STREQUAL wanted)
  fail("the zip holds\n  ${contents}\ninstead of\n  ${wanted}")
endif()
message(STATUS "the zip holds: ${contents}")
# Its README's links resolve inside the zip (LINKS, run by PYTHON).
run(${PYTHON} ${LINKS} --shipped ${SCRATCH}/unpacked/${PACKAGE_NAME}/README.md)

set(program ${SCRATCH}/unpacked/${PACKAGE_NAME}/procesori.exe)
run(${OBJDUMP} -p ${program})
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${output}")
string(REPLACE "DLL Name: " "" imports "${imports}")
string(TOLOWER "${imports}" imports)
message(STATUS "the program imports: ${imports}")
expect_only("the libraries procesori.exe imports, those Windows brings alone" "${imports}"
  "kernel32.dll;msvcrt.dll")

# It says what it found either way; run() shows that when it fails.
run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/windows_program_check.py ${program} ${VERSION})
message(STATUS "${output}")

run_session(PROGRAM ${program} WRAPPER ${EMULATOR} INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED} CRLF ON
  SECONDS ${SESSION_SECONDS} WHO "the program from the zip")
