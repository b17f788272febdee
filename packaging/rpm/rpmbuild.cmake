# SPDX-License-Identifier: MIT
# Runs rpmbuild (RPMBUILD) on the source release TARBALL in the folder
# TOPDIR (emptied first) and copies what it made into OUTPUT: with MODE
# source the source RPM (`rpmbuild -ts`), with MODE binary the binary RPMs
# (`rpmbuild -ta`, its %check included unless NOCHECK is set). EXTRA holds
# further rpmbuild arguments. TOPDIR is removed at the end, unless
# KEEP_TOPDIR is set, for a test to look at the build.
#
# Every build of one commit makes the same bytes: the build time, the
# files' times and the changelog's cutoff come from SOURCE_DATE_EPOCH,
# which is the commit's time unless it is set, and the build host's name
# is fixed. rpm sets its own umask in the scripts it runs.
cmake_minimum_required(VERSION 3.20)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
  if(NOT status STREQUAL "0" OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "no commit time in ${SOURCE_DIR} for SOURCE_DATE_EPOCH")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
file(REMOVE_RECURSE ${TOPDIR})
file(MAKE_DIRECTORY ${TOPDIR})
if(MODE STREQUAL "source")
  set(build -ts)
else()
  set(build -ta)
  if(NOCHECK)
    list(APPEND build --nocheck)
  endif()
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${RPMBUILD} ${build} ${EXTRA}
    --define "_topdir ${TOPDIR}"
    --define "_buildhost reproducible"
    --define "use_source_date_epoch_as_buildtime 1"
    --define "clamp_mtime_to_source_date_epoch 1"
    ${TARBALL}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "rpmbuild ${build} failed (${status}):\n${output}")
endif()
if(MODE STREQUAL "source")
  file(GLOB made ${TOPDIR}/SRPMS/*.src.rpm)
else()
  file(GLOB_RECURSE made ${TOPDIR}/RPMS/*.rpm)
endif()
if(NOT made)
  message(FATAL_ERROR "rpmbuild ${build} made no package:\n${output}")
endif()
file(COPY ${made} DESTINATION ${OUTPUT})
if(NOT KEEP_TOPDIR)
  file(REMOVE_RECURSE ${TOPDIR})
endif()
