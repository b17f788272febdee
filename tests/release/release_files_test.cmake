# SPDX-License-Identifier: MIT
# The fixture of the release files: makes them once for the whole run, as
# the `dist` target makes them, with its settings (DIST_SETTINGS), from the
# commit checked out in SOURCE_DIR, into RELEASE_FILES, where the tests of
# each release file take them from (see release_files.cmake); it is the
# first build of reproducible.release_files, in its circumstances: no
# SOURCE_DATE_EPOCH, UTC, the C locale. Each release file must be listed
# in the checksum file SUMS with its sum, and the files must be those of
# this kind of build, no more and no fewer.
if(WINDOWS)
  set(expected procesori-${VERSION}-win64.zip)
elseif(STATIC)
  set(expected ${STATIC_PACKAGE}.tar.gz)
elseif(WASI)
  set(expected procesori-${VERSION}-web.zip)
else()
  # Every release file is made, so that no test of one is skipped.
  require_tool(GIT DPKG_SOURCE DH RPMBUILD MAKEPKG PACMAN UNSHARE)
  skip_unless_git_checkout(${SOURCE_DIR} "the release files")
  set(expected .SRCINFO PKGBUILD procesori-${VERSION}.tar.gz procesori-${VERSION}-1.src.rpm
    procesori_${VERSION}.orig.tar.gz procesori_${VERSION}-1.dsc procesori_${VERSION}-1.debian.tar.xz
    procesori_${VERSION}-1_amd64.deb)
endif()
list(APPEND expected ${SUMS})
list(SORT expected)
file(REMOVE_RECURSE ${RELEASE_FILES})
set(remove_on_failure ${SCRATCH} ${RELEASE_FILES})
under_umask(in_its_circumstances 022)
run(${ENV_COMMAND} -u SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C LANG=C ${in_its_circumstances}
  ${CMAKE_COMMAND} ${DIST_SETTINGS} -DDIST=${RELEASE_FILES} -P ${SOURCE_DIR}/packaging/dist.cmake)

file(GLOB made RELATIVE ${RELEASE_FILES} ${RELEASE_FILES}/*)
list(SORT made)
if(NOT made STREQUAL expected)
  fail("`dist` made\n  ${made}\ninstead of\n  ${expected}")
endif()
file(STRINGS ${RELEASE_FILES}/${SUMS} lines)
set(listed "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9a-f]+)  (.+)$")
    fail("${SUMS} holds a line that sha256sum -c cannot read: \"${line}\"")
  endif()
  file(SHA256 ${RELEASE_FILES}/${CMAKE_MATCH_2} sum)
  if(NOT sum STREQUAL CMAKE_MATCH_1)
    fail("${SUMS} lists ${CMAKE_MATCH_2} with another sum than its own")
  endif()
  list(APPEND listed ${CMAKE_MATCH_2})
endforeach()
list(APPEND listed ${SUMS})
list(SORT listed)
if(NOT listed STREQUAL expected)
  fail("${SUMS} lists\n  ${listed}\nand not every release file,\n  ${expected}")
endif()
message(STATUS "the release files, each with its sum in ${SUMS}:\n${made}")
