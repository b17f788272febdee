# SPDX-License-Identifier: MIT
# The `dist` target: makes this build's release files in DIST (emptied
# first) and their checksums, in the format `sha256sum -c` checks, in
# DIST/SUMS, a name of each kind of release folder's own.
#
# With WEB_ZIP set (by the WASI build): that zip, the web page's release
# file, which the build has made (see web/web.cmake).
#
# With STATIC set: the static Linux download and its own checksum file
# (see static_archive.cmake).
#
# With WINDOWS set: the zip, from CPack (CPACK) with the build's
# CPackConfig.cmake in BUILD_DIR.
#
# Elsewhere, from the commit checked out in SOURCE_DIR (GIT):
# - the source release procesori-VERSION.tar.gz, `git archive` of it with
#   one top folder procesori-VERSION/ and the RPM spec (see
#   source_tarball.cmake), whose package summary is SUMMARY;
# - the Debian source package made from it (DPKG_SOURCE): the .dsc, the
#   release itself, byte for byte, as procesori_VERSION.orig.tar.gz, and
#   debian/ as procesori_VERSION-REVISION.debian.tar.xz;
# - unless DEB is OFF, the Debian package, built from that source package
#   by dpkg-buildpackage (DPKG_BUILDPACKAGE) without its tests, which the
#   project's own tests run (for DEBIAN_ARCH, where given);
# - Arch's PKGBUILD, whose source is the release, and, where MAKEPKG is
#   set, its .SRCINFO, as `makepkg --printsrcinfo` writes it (as an
#   ordinary user of a user namespace, by UNSHARE, when run as root,
#   which makepkg refuses to be);
# - where RPMBUILD is set, the source RPM made from the source release.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/functions.cmake)
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
set(work ${BUILD_DIR}/dist-work)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
set(remove_on_failure ${work})
if(NOT DEFINED DEB)
  set(DEB ON)
endif()

# run(COMMAND...): runs COMMAND in `work`, under a fixed umask, time zone
# and locale, which the packagers' own files and folders, and a zip's
# member times, otherwise take from the build's circumstances.
function(run)
  set(command ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C ${ARGV})
  if(CMAKE_HOST_UNIX)
    under_umask(command 022 ${command})
  endif()
  execute_process(COMMAND ${command} WORKING_DIRECTORY ${work}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    list(GET ARGV 0 program)
    fail("${program} failed (${status}):\n${ARGV}\n${output}")
  endif()
endfunction()

if(STATIC)
  include(${CMAKE_CURRENT_LIST_DIR}/static_archive.cmake)
  file(REMOVE_RECURSE ${work})
  return()
endif()

if(WEB_ZIP)
  file(COPY ${WEB_ZIP} DESTINATION ${DIST})
elseif(WINDOWS)
  run(${CPACK} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -B ${work})
  file(GLOB packages ${work}/*.zip)
  if(NOT packages)
    fail("cpack made no zip")
  endif()
  file(COPY ${packages} DESTINATION ${DIST})
else()
  if(NOT GIT OR NOT EXISTS ${SOURCE_DIR}/.git)
    fail("the release files are made from the commit checked out, and ${SOURCE_DIR} is not a git checkout (or git is not installed)")
  endif()
  if(NOT DPKG_SOURCE OR (DEB AND NOT DPKG_BUILDPACKAGE))
    fail("the Debian packages are made by dpkg-source and dpkg-buildpackage (Debian package dpkg-dev), which are not installed")
  endif()
  # Every packager here stamps its files with SOURCE_DATE_EPOCH.
  set_source_date_epoch(${SOURCE_DIR} ${GIT})
  include(${CMAKE_CURRENT_LIST_DIR}/rpm/spec.cmake)
  include(${CMAKE_CURRENT_LIST_DIR}/arch/pkgbuild.cmake)
  write_rpm_spec(${work}/procesori.spec ${VERSION} "${SUMMARY}" ${SOURCE_DIR})
  find_program(GZIP gzip REQUIRED)
  set(tarball ${DIST}/procesori-${VERSION}.tar.gz)
  run(${CMAKE_COMMAND} -DGIT=${GIT} -DGZIP=${GZIP} -DSOURCE_DIR=${SOURCE_DIR} -DVERSION=${VERSION}
    -DRPM_SPEC=${work}/procesori.spec -DOUTPUT=${tarball} -DTREE=${work} -P ${CMAKE_CURRENT_LIST_DIR}/source_tarball.cmake)

  # The source package: its upstream tarball is the release itself, and
  # debian/ comes on its own, from the commit's tree beside it.
  set(orig ${work}/procesori_${VERSION}.orig.tar.gz)
  run(${CMAKE_COMMAND} -E copy ${tarball} ${orig})
  run(${DPKG_SOURCE} --build procesori-${VERSION})
  file(GLOB dsc ${work}/procesori_${VERSION}-*.dsc)
  if(NOT dsc)
    fail("dpkg-source made no .dsc")
  endif()
  file(GLOB source_package ${work}/procesori_${VERSION}-*.dsc ${work}/procesori_${VERSION}-*.debian.tar.*)
  file(COPY ${source_package} ${orig} DESTINATION ${DIST})

  if(DEB)
    # Built as Debian builds it, from the source package alone.
    file(REMOVE_RECURSE ${work}/procesori-${VERSION})
    run(${DPKG_SOURCE} --extract ${dsc} unpacked)
    set(host_arch "")
    if(DEBIAN_ARCH)
      set(host_arch --host-arch ${DEBIAN_ARCH})
    endif()
    # nproc counts the cores this process may run on (taskset's, a
    # container's), which CMake's own count does not.
    execute_process(COMMAND nproc OUTPUT_VARIABLE cores OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT cores MATCHES "^[1-9][0-9]*$")
      set(cores 1)
    endif()
    run(${CMAKE_COMMAND} -E chdir unpacked
      ${CMAKE_COMMAND} -E env "DEB_BUILD_OPTIONS=nocheck noddebs parallel=${cores}"
      ${DPKG_BUILDPACKAGE} --build=binary --no-sign --build-profiles=nocheck ${host_arch})
    file(GLOB packages ${work}/procesori_*.deb)
    if(NOT packages)
      fail("dpkg-buildpackage made no .deb")
    endif()
    file(COPY ${packages} DESTINATION ${DIST})
  endif()

  # Arch's recipe beside the release, as the AUR lays it out.
  write_pkgbuild(${DIST}/PKGBUILD ${VERSION} "${SUMMARY}" ${tarball})
  if(MAKEPKG)
    set(as_builder "")
    execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(uid STREQUAL "0")
      set(as_builder ${UNSHARE} --user --map-user=1000 --map-group=1000)
    endif()
    file(MAKE_DIRECTORY ${work}/arch)
    file(COPY ${DIST}/PKGBUILD DESTINATION ${work}/arch)
    execute_process(COMMAND ${as_builder} ${CMAKE_COMMAND} -E env LC_ALL=C ${MAKEPKG} --printsrcinfo
      WORKING_DIRECTORY ${work}/arch RESULT_VARIABLE status OUTPUT_VARIABLE srcinfo ERROR_VARIABLE errors)
    if(NOT status STREQUAL "0" OR srcinfo STREQUAL "")
      fail("makepkg --printsrcinfo failed (${status}):\n${errors}")
    endif()
    file(WRITE ${DIST}/.SRCINFO "${srcinfo}")
  else()
    message(STATUS "no .SRCINFO: makepkg is not installed (Debian package makepkg)")
  endif()

  if(RPMBUILD)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -DRPMBUILD=${RPMBUILD} -DUNSHARE=${UNSHARE} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR}
        -DTARBALL=${tarball} -DMODE=source -DWORK=${work}/rpm -DOUTPUT=${DIST} -P ${CMAKE_CURRENT_LIST_DIR}/rpm/rpmbuild.cmake
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status STREQUAL "0")
      fail("the source RPM could not be made (${status}):\n${output}")
    endif()
  else()
    message(STATUS "no source RPM: rpmbuild is not installed (Debian package rpm)")
  endif()
endif()
file(REMOVE_RECURSE ${work})

if(NOT SUMS)
  fail("the checksum file's name, SUMS, is not given")
endif()
file(GLOB releases RELATIVE ${DIST} ${DIST}/*)
list(SORT releases)
set(sums "")
foreach(release IN LISTS releases)
  file(SHA256 ${DIST}/${release} sum)
  string(APPEND sums "${sum}  ${release}\n")
endforeach()
file(WRITE ${DIST}/${SUMS} "${sums}")
message(STATUS "release files in ${DIST}:\n${sums}")
