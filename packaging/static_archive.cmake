# SPDX-License-Identifier: MIT
# The release file of a static Linux build, included by dist.cmake, whose
# `work` folder, run() and settings it uses: DIST/STATIC_PACKAGE.tar.gz, one
# folder STATIC_PACKAGE/ that holds
#   procesori                          the program (PROGRAM), stripped (STRIP)
#   man/man1/procesori.1               the manual in English
#   man/sr/man1/procesori.1            in Serbian, Cyrillic
#   man/sr@latin/man1/procesori.1      in Serbian, Latin
#   README.md                          as the packages carry it
#   LICENSE
#   NOTICES                            the licenses of what is linked in
# and DIST/STATIC_PACKAGE-SHA256SUMS, its checksum. The archive is GNU tar
# (TAR) compressed by GZIP, the same bytes from every build of one commit:
# its members carry the commit's time (commit_time()), are owned by root
# with fixed modes, and come in the order of their names, and gzip writes
# no name or time of its own.
foreach(needed PROGRAM STRIP TAR GZIP STATIC_PACKAGE)
  if(NOT ${needed})
    fail("the static archive is made with ${needed} set (tar and gzip: Debian packages tar and gzip)")
  endif()
endforeach()
commit_time(epoch ${SOURCE_DIR} "${GIT}")
set(folder ${work}/${STATIC_PACKAGE})
file(MAKE_DIRECTORY ${folder})

run(${STRIP} --strip-all -o ${folder}/procesori ${PROGRAM})
set(pages
  doc/procesori.1 man/man1
  doc/sr/procesori.1 man/sr/man1
  doc/sr@latin/procesori.1 man/sr@latin/man1)
while(pages)
  list(POP_FRONT pages page destination)
  file(MAKE_DIRECTORY ${folder}/${destination})
  run(${CMAKE_COMMAND} -E copy ${SOURCE_DIR}/${page} ${folder}/${destination}/procesori.1)
endwhile()
run(${CMAKE_COMMAND} -E copy ${BUILD_DIR}/shipped/README.md ${SOURCE_DIR}/LICENSE ${folder})

# What the program holds of others' code, and on what terms; each
# component's license text follows, as packaging/notices/ has it.
set(notices "The program procesori is under the MIT license (see LICENSE). It is linked statically, so the
code of these components is part of it, each under its own license, whose text follows below:

- glibc, the GNU C Library, under the GNU Lesser General Public License 2.1 or later. Its terms
  for a program linked with the library are met thus: the program's whole source, with the build
  that links it, is the source release procesori-${VERSION}.tar.gz, published beside this archive,
  so anyone may change the program, rebuild it and relink it against another glibc, or one of their
  own making (its README's run command links it dynamically; its presets linux-x86_64 and
  linux-arm64 make this archive). glibc's own source is Debian's source package glibc of the
  version named below (`apt-get source glibc`, or snapshot.debian.org).
- libstdc++ and libgcc, the runtime of GCC, under the GNU General Public License 3 or later with
  the GCC Runtime Library Exception 3.1, which lets a program compiled by GCC be conveyed under
  terms of its own.
- fast_float, under the MIT license or the Apache License 2.0.
")
foreach(component glibc gcc-runtime fast_float)
  file(READ ${SOURCE_DIR}/packaging/notices/${component}.txt text)
  string(APPEND notices "\n\n======== ${component} ========\n\n${text}")
endforeach()
file(WRITE ${folder}/NOTICES "${notices}")

# The modes, whatever the umask: the program and the folders 0755, the
# rest 0644.
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(runnable ${readable} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(GLOB_RECURSE members LIST_DIRECTORIES true ${folder}/*)
foreach(member IN LISTS members)
  if(IS_DIRECTORY ${member})
    file(CHMOD ${member} PERMISSIONS ${runnable})
  else()
    file(CHMOD ${member} PERMISSIONS ${readable})
  endif()
endforeach()
file(CHMOD ${folder} ${folder}/procesori PERMISSIONS ${runnable})

set(tar_file ${work}/${STATIC_PACKAGE}.tar)
run(${TAR} --create --file=${tar_file} --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
  --mtime=@${epoch} ${STATIC_PACKAGE})
set(archive ${STATIC_PACKAGE}.tar.gz)
execute_process(COMMAND ${GZIP} -9 -n -c ${tar_file} OUTPUT_FILE ${DIST}/${archive} RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  fail("gzip failed on ${tar_file} (${status})")
endif()
file(CHMOD ${DIST}/${archive} PERMISSIONS ${readable})

file(SHA256 ${DIST}/${archive} sum)
file(WRITE ${DIST}/${STATIC_PACKAGE}-SHA256SUMS "${sum}  ${archive}\n")
message(STATUS "release files in ${DIST}:\n${sum}  ${archive}")
