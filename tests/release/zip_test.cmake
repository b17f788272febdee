# SPDX-License-Identifier: MIT
# Makes the Windows zip from the build in BUILD_DIR, unpacks it into a fresh
# folder under SCRATCH, checks that it holds exactly the program, the README
# and the license in one folder PACKAGE_NAME, and runs the program found
# there (behind WRAPPER, the command that runs Windows programs) on
# SESSION.in, whose output must be SESSION.out with CR LF line ends. With
# OBJDUMP given, the program may import no DLL but Windows' own. PE_PYTHON,
# a Python with the pefile module, checks that the program is stripped,
# carries no time stamp and has its version resource (for VERSION).
# SCRATCH is removed when the script ends, pass or fail.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/helpers.cmake)
file(MAKE_DIRECTORY ${SCRATCH}/unpacked)

if(NOT PYTHON)
  skipped("python3, which checks the documents' links, is not installed (Debian package python3)")
  return()
endif()
run(cpack -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}/package)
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
if(OBJDUMP)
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
endif()

if(NOT PE_PYTHON)
  fail("checking the program needs Python 3 with pefile (Debian package python3-pefile)")
endif()
# It says what it found either way; run() shows that when it fails.
run(${PE_PYTHON} ${CMAKE_CURRENT_LIST_DIR}/windows_program_check.py ${program} ${VERSION})
message(STATUS "${output}")

run_session(PROGRAM ${program} WRAPPER ${WRAPPER} INPUT ${SESSION}.in EXPECTED ${SESSION}.out CRLF ON
  WHO "the program from the zip")
file(REMOVE_RECURSE ${SCRATCH})
