# SPDX-License-Identifier: MIT
# Makes the static build's release files as the `dist` target makes them,
# with its settings, into SCRATCH: exactly PACKAGE_NAME.tar.gz and its
# checksum file PACKAGE_NAME-SHA256SUMS, which must list it with its sum.
# The archive's members, in their order, must be those below, each with
# its mode, owned by root and carrying the commit's time (GNU tar, TAR,
# lists them; GZIP uncompresses). Unpacked, its manual pages, LICENSE and
# README are the build's own, NOTICES holds every notice of what is linked
# in and says where the source is, the README's links resolve there
# (LINKS, run by PYTHON), and the program is static, with no loader named
# and no library needed (READELF), and runs SESSION_INPUT to SESSION_EXPECTED, as
# this build runs its programs.
require_tool(TAR GZIP READELF PYTHON)
set(dist ${SCRATCH}/dist)
run(${CMAKE_COMMAND} ${DIST_SETTINGS} -DDIST=${dist} -P ${SOURCE_DIR}/packaging/dist.cmake)
set(archive ${PACKAGE_NAME}.tar.gz)
set(sums_file ${PACKAGE_NAME}-SHA256SUMS)

file(GLOB made RELATIVE ${dist} ${dist}/*)
list(SORT made)
set(wanted ${archive} ${sums_file})
list(SORT wanted)
if(NOT made STREQUAL wanted)
  fail("`dist` made\n  ${made}\ninstead of\n  ${wanted}")
endif()
file(SHA256 ${dist}/${archive} sum)
file(READ ${dist}/${sums_file} sums)
if(NOT sums STREQUAL "${sum}  ${archive}\n")
  fail("${sums_file} should list ${archive} alone, with its sum ${sum}, but reads:\n${sums}")
endif()

# The members in the archive's order: mode and name (a folder's ending in /).
set(p ${PACKAGE_NAME})
set(members
  drwxr-xr-x ${p}/
  -rw-r--r-- ${p}/LICENSE
  -rw-r--r-- ${p}/NOTICES
  -rw-r--r-- ${p}/README.md
  drwxr-xr-x ${p}/man/
  drwxr-xr-x ${p}/man/man1/
  -rw-r--r-- ${p}/man/man1/procesori.1
  drwxr-xr-x ${p}/man/sr/
  drwxr-xr-x ${p}/man/sr/man1/
  -rw-r--r-- ${p}/man/sr/man1/procesori.1
  drwxr-xr-x ${p}/man/sr@latin/
  drwxr-xr-x ${p}/man/sr@latin/man1/
  -rw-r--r-- ${p}/man/sr@latin/man1/procesori.1
  -rwxr-xr-x ${p}/procesori)
commit_time(epoch ${SOURCE_DIR} "${GIT}")
# string(TIMESTAMP) reads SOURCE_DATE_EPOCH for the time it formats.
set(saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
string(TIMESTAMP time "%Y-%m-%d %H:%M:%S" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${saved_epoch}")
run(${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C ${TAR} --list --verbose --full-time --numeric-owner --file=${dist}/${archive})
string(REGEX REPLACE "\n$" "" listing "${output}")
string(REPLACE "\n" ";" listing "${listing}")
set(expected "")
while(members)
  list(POP_FRONT members mode name)
  list(APPEND expected "${mode} 0/0 ${time} ${name}")
endwhile()
set(found "")
foreach(line IN LISTS listing)
  # Mode, owner, size, time and name, without the size.
  if(NOT line MATCHES "^([-a-z]+) ([0-9]+/[0-9]+) +[0-9]+ ([0-9-]+ [0-9:]+) (.+)$")
    fail("tar lists a member as \"${line}\"")
  endif()
  list(APPEND found "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4}")
endforeach()
if(NOT found STREQUAL expected)
  list(JOIN found "\n  " found)
  list(JOIN expected "\n  " expected)
  fail("${archive} holds\n  ${found}\ninstead of\n  ${expected}")
endif()

file(MAKE_DIRECTORY ${SCRATCH}/unpacked)
run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/unpacked ${TAR} --extract --file=${dist}/${archive})
set(unpacked ${SCRATCH}/unpacked/${p})
# Each file the build has, as it has it.
set(copies
  man/man1/procesori.1 ${SOURCE_DIR}/doc/procesori.1
  man/sr/man1/procesori.1 ${SOURCE_DIR}/doc/sr/procesori.1
  man/sr@latin/man1/procesori.1 ${SOURCE_DIR}/doc/sr@latin/procesori.1
  LICENSE ${SOURCE_DIR}/LICENSE
  README.md ${BUILD_DIR}/shipped/README.md)
while(copies)
  list(POP_FRONT copies member original)
  file(SHA256 ${unpacked}/${member} member_sum)
  file(SHA256 ${original} original_sum)
  if(NOT member_sum STREQUAL original_sum)
    fail("${member} in ${archive} is not ${original}")
  endif()
endwhile()
file(READ ${unpacked}/NOTICES notices)
foreach(component glibc gcc-runtime fast_float)
  file(READ ${SOURCE_DIR}/packaging/notices/${component}.txt text)
  string(FIND "${notices}" "${text}" at)
  if(at EQUAL -1)
    fail("NOTICES lacks the notice of ${component} (packaging/notices/${component}.txt)")
  endif()
endforeach()
string(FIND "${notices}" "the source release procesori-${VERSION}.tar.gz" at)
if(at EQUAL -1)
  fail("NOTICES does not name the source release procesori-${VERSION}.tar.gz, by which glibc's terms are met")
endif()
run(${PYTHON} ${LINKS} --shipped ${unpacked}/README.md)

# Static: no program interpreter (the loader) and no shared library needed.
set(program ${unpacked}/procesori)
run(${READELF} --wide --program-headers --dynamic ${program})
foreach(dynamic "Requesting program interpreter" "\\(NEEDED\\)")
  if(output MATCHES "${dynamic}")
    fail("the program in ${archive} is not static: readelf shows ${dynamic}:\n${output}")
  endif()
endforeach()
if(NOT output MATCHES "LOAD")
  fail("readelf shows no program header in ${program}:\n${output}")
endif()
run_session(PROGRAM ${program} WRAPPER ${EMULATOR} INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED}
  SECONDS ${SESSION_SECONDS} WHO "the program from ${archive}")
message(STATUS "${archive}: its members, modes, owner and time, its checksum file, and a static program that runs its session")
