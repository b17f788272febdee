# SPDX-License-Identifier: MIT
# Takes the Windows zip among the release files (RELEASE_FILES), unpacks it
# into a fresh folder under SCRATCH, checks that it holds exactly the
# program, the README, the license and the notices in one folder
# PACKAGE_NAME, the notices naming and giving the license of each
# component linked into the program (the texts in packaging/notices/),
# and runs the program found
# there (under wine, as this build runs its programs) on SESSION_INPUT, whose
# output must be SESSION_EXPECTED with CR LF line ends. The program may import
# no DLL but Windows' own (OBJDUMP), and must be stripped, carry no time
# stamp and have its version resource for VERSION, with the package's
# summary SUMMARY as its description (read by PYTHON's pefile module).
require_tool(PYTHON OBJDUMP)
execute_process(COMMAND ${dies_with_the_script} ${PYTHON} -c "import pefile" RESULT_VARIABLE status
  OUTPUT_QUIET ERROR_QUIET)
if(NOT status STREQUAL "0")
  skipped("python3's pefile module is not installed (Debian package python3-pefile)")
  return()
endif()
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
require_release_file(zip ${PACKAGE_NAME}.zip)
file(MAKE_DIRECTORY ${SCRATCH}/unpacked)

file(ARCHIVE_EXTRACT INPUT ${zip} DESTINATION ${SCRATCH}/unpacked)
file(GLOB_RECURSE contents RELATIVE ${SCRATCH}/unpacked ${SCRATCH}/unpacked/*)
list(SORT contents)
set(wanted ${PACKAGE_NAME}/LICENSE ${PACKAGE_NAME}/NOTICES ${PACKAGE_NAME}/README.md ${PACKAGE_NAME}/procesori.exe)
if(NOT contents STREQUAL wanted)
  fail("the zip holds\n  ${contents}\ninstead of\n  ${wanted}")
endif()
# Each component linked into the program, its notice (the text in
# packaging/notices/) whole in NOTICES, and a text its license asks to be
# given, or, for the GCC runtime, the exception that frees the program.
file(READ ${SCRATCH}/unpacked/${PACKAGE_NAME}/NOTICES notices)
set(components
  winpthreads "The above copyright notice and this permission notice shall be"
  winpthreads "Redistributions in binary form must reproduce the above copyright"
  gcc-runtime-mingw-w64 "GCC RUNTIME LIBRARY EXCEPTION"
  fast_float "The above copyright notice and this permission notice"
  fast_float "Apache License")
while(components)
  list(POP_FRONT components component text)
  file(READ ${SOURCE_DIR}/packaging/notices/${component}.txt notice)
  string(FIND "${notices}" "${notice}" whole)
  string(FIND "${notice}" "${text}" given)
  if(whole LESS 0 OR given LESS 0)
    fail("the zip's NOTICES lacks the notice of ${component}, or it lacks \"${text}\"")
  endif()
endwhile()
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
run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/windows_program_check.py ${program} ${VERSION} "${SUMMARY}")
message(STATUS "${output}")

run_session(PROGRAM ${program} WRAPPER ${EMULATOR} INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED} CRLF ON
  SECONDS ${SESSION_SECONDS} WHO "the program from the zip")
