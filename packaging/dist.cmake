# SPDX-License-Identifier: MIT
# The `dist` target: makes this build's release files in DIST (emptied
# first) and their SHA256SUMS, in the format `sha256sum -c` checks. The
# package comes from CPack with GENERATOR (DEB or ZIP) and the build's
# CPackConfig.cmake in BUILD_DIR; with TARBALL set, the source release
# procesori-VERSION.tar.gz comes from `git archive` of the commit checked
# out in SOURCE_DIR, with one top folder procesori-VERSION/ (see
# source_tarball.cmake), and with RPMBUILD set, the source RPM built from it.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${DIST})
file(MAKE_DIRECTORY ${DIST})
set(work ${BUILD_DIR}/dist-work)
file(REMOVE_RECURSE ${work})

function(fail text)
  file(REMOVE_RECURSE ${work})
  message(FATAL_ERROR "${text}")
endfunction()

# CPack gives the folders and files it makes itself (the staging folders, the
# .deb's ar members) the modes the umask leaves, and a zip's member times
# are written in local time: a fixed umask and time zone keep them, and so
# the package's bytes, the same from every build.
set(cpack ${CMAKE_COMMAND} -E env TZ=UTC LC_ALL=C
  ${CPACK} -G ${GENERATOR} --config ${BUILD_DIR}/CPackConfig.cmake -B ${work})
if(CMAKE_HOST_UNIX)
  set(cpack sh -c "umask 022 && exec \"$@\"" sh ${cpack})
endif()
execute_process(COMMAND ${cpack} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  fail("cpack -G ${GENERATOR} failed (${status}):\n${output}")
endif()
file(GLOB packages ${work}/*.deb ${work}/*.zip)
if(NOT packages)
  fail("cpack made no package:\n${output}")
endif()
file(COPY ${packages} DESTINATION ${DIST})
file(REMOVE_RECURSE ${work})

if(TARBALL)
  set(tarball ${DIST}/procesori-${VERSION}.tar.gz)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DVERSION=${VERSION}
      -DOUTPUT=${tarball} -P ${CMAKE_CURRENT_LIST_DIR}/source_tarball.cmake
    RESULT_VARIABLE status ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "the source release could not be made (${status}):\n${output}")
  endif()
  if(RPMBUILD)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -DRPMBUILD=${RPMBUILD} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DTARBALL=${tarball}
        -DMODE=source -DOUTPUT=${DIST} -P ${CMAKE_CURRENT_LIST_DIR}/rpm/rpmbuild.cmake
      RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT status STREQUAL "0")
      message(FATAL_ERROR "the source RPM could not be made (${status}):\n${output}")
    endif()
  else()
    message(STATUS "no source RPM: rpmbuild is not installed (Debian package rpm)")
  endif()
endif()

file(GLOB releases RELATIVE ${DIST} ${DIST}/*)
list(SORT releases)
set(sums "")
foreach(release IN LISTS releases)
  file(SHA256 ${DIST}/${release} sum)
  string(APPEND sums "${sum}  ${release}\n")
endforeach()
file(WRITE ${DIST}/SHA256SUMS "${sums}")
message(STATUS "release files in ${DIST}:\n${sums}")
