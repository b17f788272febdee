# SPDX-License-Identifier: MIT
# Makes the Windows zip from the build in BUILD_DIR, unpacks it into a fresh
# folder under SCRATCH, checks that it holds exactly the program, the README
# and the license in one folder PACKAGE_NAME, and runs the program found
# there (under wine, as this build runs its programs) on SESSION.in, whose
# output must be SESSION.out with CR LF line ends. The program may import
# no DLL but Windows' own (OBJDUMP), and must be stripped, carry no time
# stamp and have its version resource for VERSION (PE_PYTHON, a Python
# with the pefile module).
require_tool(PYTHON python3 python3)
require_tool(OBJDUMP x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64)
require_tool(PE_PYTHON "python3's pefile" python3-pefile)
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
set(windows_own kernel32.dll msvcrt.dll)
foreach(dll IN LISTS imports)
  if(NOT dll IN_LIST windows_own)
    fail("procesori.exe needs ${dll}, which Windows does not bring")
  endif()
endforeach()
if(NOT imports)
  fail("no imports read from procesori.exe")
endif()

# It says what it found either way; run() shows that when it fails.
run(${PE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/windows_program_check.py ${program} ${VERSION})
message(STATUS "${output}")

run_session(PROGRAM ${program} WRAPPER ${EMULATOR} INPUT ${SESSION}.in EXPECTED ${SESSION}.out CRLF ON
  WHO "the program from the zip")
