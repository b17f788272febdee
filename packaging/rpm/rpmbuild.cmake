# SPDX-License-Identifier: MIT
# Runs rpmbuild (RPMBUILD) on the source release TARBALL and copies what it
# made into OUTPUT: with MODE source the source RPM (`rpmbuild -ts`), with
# MODE binary the binary RPMs (`rpmbuild -ta`, its %check included unless
# NOCHECK is set), with JOBS jobs if given. EXTRA holds further rpmbuild
# arguments, LOAD macros files for it to load (`--load FILE`), separated by
# colons; with LOG set, rpmbuild's output is written there. WORK is a
# folder of the caller's build tree that this script makes and removes.
#
# Every build of one commit makes the same bytes: the build time, the
# files' times and the changelog's cutoff come from SOURCE_DATE_EPOCH,
# which is the commit's time unless it is set; the build host's name is
# fixed, and so is the umask, which gives the files rpmbuild writes itself
# their modes. A source RPM records its spec with every path expanded, so
# rpmbuild works in one fixed folder, as the distributions' build services
# do (/builddir/build, /home/abuild/rpmbuild): /tmp/procesori-rpmbuild, in
# a private mount namespace of its own (UNSHARE) with a fresh tmpfs at
# /tmp, which no other process sees and which goes with the namespace. So
# builds side by side never meet, and nothing is left on the machine.
# The namespace's /tmp hides whatever the machine keeps there, the caller's
# build tree too if it lies there: rpmbuild reaches its inputs and outputs
# through WORK, the folder it starts in, which the mount does not hide.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../functions.cmake)
set_source_date_epoch(${SOURCE_DIR} "${GIT}")
if(NOT UNSHARE)
  fail("rpmbuild runs in a mount namespace of its own, made by unshare (Debian package util-linux), which is not installed")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/in ${WORK}/made)
set(remove_on_failure ${WORK})
file(COPY ${TARBALL} DESTINATION ${WORK}/in FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
get_filename_component(tarball ${TARBALL} NAME)

string(REPLACE ":" ";" macros_files "${LOAD}")
foreach(file IN LISTS macros_files)
  file(COPY ${file} DESTINATION ${WORK}/in)
  get_filename_component(name ${file} NAME)
  list(APPEND EXTRA --load in/${name})
endforeach()
if(JOBS)
  list(APPEND EXTRA --define "_smp_mflags -j${JOBS}")
endif()
if(MODE STREQUAL "source")
  set(build -ts)
  set(made SRPMS)
else()
  set(build -ta)
  set(made RPMS)
  if(NOCHECK)
    list(APPEND build --nocheck)
  endif()
endif()

# Root needs a mount namespace alone; anyone else a user namespace too, in
# which it is root.
execute_process(COMMAND id -u OUTPUT_VARIABLE user OUTPUT_STRIP_TRAILING_WHITESPACE)
set(namespace ${UNSHARE} --mount)
if(NOT user STREQUAL "0")
  set(namespace ${UNSHARE} --user --map-root-user --mount)
endif()
set(fixed /tmp/procesori-rpmbuild)
set(script [=[
set -e
mount -t tmpfs -o mode=1777 procesori-rpmbuild /tmp
fixed=$1 made=$2 tarball=$3
shift 3
mkdir -p "$fixed/SOURCES" "$fixed/tmp"
cp -p "in/$tarball" "$fixed/SOURCES/"
umask 022
status=0
TMPDIR=$fixed/tmp LC_ALL=C "$@" "$fixed/SOURCES/$tarball" || status=$?
if [ "$status" -eq 0 ]; then
  find "$fixed/$made" -name '*.rpm' -exec cp {} made/ \;
fi
exit "$status"
]=])
execute_process(
  COMMAND ${namespace} sh -c "${script}" sh ${fixed} ${made} ${tarball} ${RPMBUILD} ${build} ${EXTRA}
    --define "_topdir ${fixed}"
    --define "_tmppath ${fixed}/tmp"
    --define "_buildhost reproducible"
    --define "use_source_date_epoch_as_buildtime 1"
    --define "clamp_mtime_to_source_date_epoch 1"
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(LOG)
  file(WRITE ${LOG} "${output}")
endif()
if(NOT status STREQUAL "0")
  fail("rpmbuild ${build} failed (${status}):\n${output}")
endif()
file(GLOB packages ${WORK}/made/*.rpm)
if(NOT packages)
  fail("rpmbuild ${build} made no package:\n${output}")
endif()
file(COPY ${packages} DESTINATION ${OUTPUT})
file(REMOVE_RECURSE ${WORK})
