# SPDX-License-Identifier: MIT
# Runs rpmbuild (RPMBUILD) on the source release TARBALL and copies what it
# made into OUTPUT: with MODE source the source RPM (`rpmbuild -ts`), with
# MODE binary the binary RPMs (`rpmbuild -ta`, its %check included unless
# NOCHECK is set), with JOBS jobs if given. EXTRA holds further rpmbuild
# argument, LOAD macros files for it to load (`--load FILE`), separated by
# colons; with LOG set, rpmbuild's output is written there.
#
# Every build of one commit makes the same bytes: the build time, the
# files' times and the changelog's cutoff come from SOURCE_DATE_EPOCH,
# which is the commit's time unless it is set; the build host's name is
# fixed, and so is the umask, which gives the files rpmbuild writes itself
# their modes. A source RPM records its spec with every path expanded, so
# rpmbuild works in one fixed folder, as the distributions' build services
# do (/builddir/build, /home/abuild/rpmbuild): a folder of this user's under
# /tmp, which one build at a time holds (its lock file stays), and which
# goes when it is done.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../functions.cmake)
set_source_date_epoch(${SOURCE_DIR} "${GIT}")
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
# A folder for each mode, so that the quick source builds of the `dist`
# target never wait for a binary build.
set(fixed /tmp/procesori-rpmbuild-${user}-${MODE})
file(LOCK ${fixed}.lock GUARD PROCESS TIMEOUT 1800)
file(REMOVE_RECURSE ${fixed})
file(MAKE_DIRECTORY ${fixed}/SOURCES)
file(COPY ${TARBALL} DESTINATION ${fixed}/SOURCES FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
get_filename_component(tarball ${TARBALL} NAME)
set(remove_on_failure ${fixed})

string(REPLACE ":" ";" macros_files "${LOAD}")
foreach(file IN LISTS macros_files)
  list(APPEND EXTRA --load ${file})
endforeach()
if(JOBS)
  list(APPEND EXTRA --define "_smp_mflags -j${JOBS}")
endif()
if(MODE STREQUAL "source")
  set(build -ts)
else()
  set(build -ta)
  if(NOCHECK)
    list(APPEND build --nocheck)
  endif()
endif()
under_umask(rpmbuild 022 ${CMAKE_COMMAND} -E env LC_ALL=C ${RPMBUILD} ${build} ${EXTRA}
  --define "_topdir ${fixed}"
  --define "_buildhost reproducible"
  --define "use_source_date_epoch_as_buildtime 1"
  --define "clamp_mtime_to_source_date_epoch 1"
  ${fixed}/SOURCES/${tarball})
execute_process(COMMAND ${rpmbuild} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(LOG)
  file(WRITE ${LOG} "${output}")
endif()
if(NOT status STREQUAL "0")
  fail("rpmbuild ${build} failed (${status}):\n${output}")
endif()
if(MODE STREQUAL "source")
  file(GLOB made ${fixed}/SRPMS/*.src.rpm)
else()
  file(GLOB_RECURSE made ${fixed}/RPMS/*.rpm)
endif()
if(NOT made)
  fail("rpmbuild ${build} made no package:\n${output}")
endif()
file(COPY ${made} DESTINATION ${OUTPUT})
file(REMOVE_RECURSE ${fixed})
