# SPDX-License-Identifier: MIT
# Arch's package, built by makepkg (Debian's package of Arch's own) from
# the PKGBUILD among the release files (RELEASE_FILES), with the release
# beside it in a folder of their own, as the AUR lays them out, by an
# unprivileged user, as makepkg wants (see below, when the test runs as
# root): `makepkg -f -C -c`, which cleans makepkg's folders before and
# after. It must touch nothing in the folder but its own: the folder then
# holds what it held, the release unchanged, and the package. check() must
# run the build's tests to their end, and the .SRCINFO among the release
# files must be what `makepkg --printsrcinfo` prints. pacman's database
# here knows no package, so makepkg does not check the dependencies (-d);
# Arch's linter, namcap, is not in Debian: the test checks what it would.
# The package must hold the program, which runs SESSION_INPUT to
# SESSION_EXPECTED, its three manual pages, which render without a groff
# warning, and the license, and nothing else; its depends must name Arch's
# runtime packages alone.
require_tool(MAKEPKG)
# makepkg stops at once where pacman is missing, though -d leaves it unused.
require_tool(PACMAN)
require_tool(BSDTAR)
require_tool(FAKEROOT)
require_tool(GROFF)
require_tool(GZIP)
require_tool(UNSHARE)
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
require_release_file(pkgbuild PKGBUILD)
require_release_file(srcinfo .SRCINFO)
require_release_file(tarball procesori-${VERSION}.tar.gz)
message(STATUS "namcap, Arch's linter, is not in Debian: not run")

# makepkg will not run as root. As root, the builder is an ordinary user of
# a user namespace of its own, who is root outside it: so it reaches the
# build tree wherever that lies, under /root too, which is closed to any
# other user. Entering the namespace changes the process's credentials,
# which clears the signal for its parent's death, so it is set again inside.
set(as_builder "")
execute_process(COMMAND id -u OUTPUT_VARIABLE uid OUTPUT_STRIP_TRAILING_WHITESPACE)
if(uid STREQUAL "0")
  set(as_builder ${UNSHARE} --user --map-user=1000 --map-group=1000 ${dies_with_the_script})
endif()
set(top ${SCRATCH}/arch)
file(MAKE_DIRECTORY ${top} ${SCRATCH}/home)
file(COPY ${pkgbuild} ${srcinfo} ${tarball} DESTINATION ${top})
math(EXPR builds "${BUILDS_AT_ONCE} + 1")
# The jobs as a packager's makepkg.conf sets them, MAKEFLAGS for the build
# and CTest's own variable for check().
set(builder_env ${CMAKE_COMMAND} -E env HOME=${SCRATCH}/home TMPDIR=${SCRATCH}/tmp PROCESORI_BUILDS_AT_ONCE=${builds}
  LC_ALL=C MAKEFLAGS=-j${TESTS_AT_ONCE} CTEST_PARALLEL_LEVEL=${TESTS_AT_ONCE})

run(${as_builder} ${builder_env} ${CMAKE_COMMAND} -E chdir ${top} ${MAKEPKG} --printsrcinfo)
file(READ ${srcinfo} shipped)
if(NOT output STREQUAL shipped)
  fail("the .SRCINFO among the release files is not what makepkg --printsrcinfo prints:\n${output}")
endif()

file(GLOB_RECURSE before RELATIVE ${top} ${top}/*)
run(${as_builder} ${builder_env} ${CMAKE_COMMAND} -E chdir ${top} ${MAKEPKG} -d -f -C -c --noconfirm --nocolor)
set(log "${output}")
if(NOT log MATCHES "Starting check\\(\\)" OR NOT log MATCHES "100% tests passed")
  fail("makepkg did not run check() to its end:\n${log}")
endif()
file(GLOB package_name RELATIVE ${top} ${top}/procesori-${VERSION}-1-x86_64.pkg.tar.*)
file(GLOB_RECURSE after RELATIVE ${top} ${top}/*)
list(REMOVE_ITEM after ${package_name})
list(SORT before)
list(SORT after)
if(NOT after STREQUAL before)
  fail("makepkg -C -c left the folder holding\n  ${after}\nbeside the package, where it held\n  ${before}\n${log}")
endif()
file(SHA256 ${tarball} release_sum)
file(SHA256 ${top}/procesori-${VERSION}.tar.gz left_sum)
if(NOT left_sum STREQUAL release_sum)
  fail("makepkg changed the release in its folder")
endif()

set(package ${top}/${package_name})
if(NOT package_name)
  fail("makepkg made no package:\n${log}")
endif()

run(${BSDTAR} -tf ${package})
string(REGEX REPLACE "\n$" "" contents "${output}")
string(REPLACE "\n" ";" contents "${contents}")
list(FILTER contents EXCLUDE REGEX "/$")
list(SORT contents)
set(wanted .BUILDINFO .MTREE .PKGINFO usr/bin/procesori usr/share/licenses/procesori/LICENSE
  usr/share/man/man1/procesori.1.gz usr/share/man/sr/man1/procesori.1.gz usr/share/man/sr@latin/man1/procesori.1.gz)
list(SORT wanted)
if(NOT contents STREQUAL wanted)
  fail("the package holds\n  ${contents}\ninstead of\n  ${wanted}")
endif()

set(root ${SCRATCH}/root)
file(MAKE_DIRECTORY ${root})
run(${BSDTAR} -xf ${package} -C ${root})
file(STRINGS ${root}/.PKGINFO depends REGEX "^depend = ")
list(TRANSFORM depends REPLACE "^depend = ([^<>=]+).*$" "\\1")
expect_only("the depends in the package's .PKGINFO, Arch's runtime packages alone" "${depends}" "glibc;gcc-libs")
run_session(PROGRAM ${root}/usr/bin/procesori INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED}
  SECONDS ${SESSION_SECONDS} WHO "the program of the Arch package")
foreach(page man1 sr/man1 sr@latin/man1)
  render_man_page(${root}/usr/share/man/${page}/procesori.1.gz text)
endforeach()
message(STATUS "makepkg built the package, check() passed, and it holds: ${contents}")
