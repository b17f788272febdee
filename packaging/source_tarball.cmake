# SPDX-License-Identifier: MIT
# Makes the source release OUTPUT, procesori-VERSION.tar.gz, which is also
# the Debian source package's upstream tarball: `git archive` of the commit
# checked out in SOURCE_DIR under one top folder procesori-VERSION/, with
# the RPM spec RPM_SPEC added at its top, so that `rpmbuild -ta` builds from it,
# and without debian/, which the Debian source package brings on its own.
# Every member, the RPM spec too, carries the commit's time, and the modes 0644
# and 0755 whatever the umask. With TREE set, the whole commit, debian/
# among it, is unpacked there too, from the same archive: the folder from
# which dpkg-source makes the source package. (GZIP compresses.)
cmake_minimum_required(VERSION 3.20)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
set(tar ${output_dir}/procesori-${VERSION}.tar)
execute_process(
  COMMAND ${GIT} -C ${SOURCE_DIR} -c tar.umask=0022 archive --format=tar --prefix=procesori-${VERSION}/
    --add-file=${RPM_SPEC} -o ${tar} HEAD
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "git archive failed (${status}):\n${output}")
endif()
if(TREE)
  file(MAKE_DIRECTORY ${TREE})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${tar} WORKING_DIRECTORY ${TREE}
    RESULT_VARIABLE status ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the source tree could not be unpacked (${status}):\n${output}")
  endif()
endif()
# GNU tar takes debian/ out of the archive and leaves every other member's
# bytes as git wrote them; gzip writes no name or time of its own.
execute_process(COMMAND tar --delete -f ${tar} procesori-${VERSION}/debian
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "debian/ could not be taken out of the source release (${status}):\n${output}")
endif()
execute_process(COMMAND ${GZIP} -9 -n -c ${tar} OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE status)
file(REMOVE ${tar})
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "gzip failed on the source release (${status})")
endif()
# Its mode, whatever the umask: a source RPM records it.
file(CHMOD ${OUTPUT} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
