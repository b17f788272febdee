# SPDX-License-Identifier: MIT
# Arch's package, built by makepkg (Debian's package of Arch's own) from
# the PKGBUILD at the top of the source release that `dist` makes from the
# commit checked out in SOURCE_DIR, as an unprivileged user, as makepkg
# wants (see below, when the test runs as root). Its check() runs the unit
# tests and the sessions. pacman's database here knows no package, so
# makepkg does not check the dependencies (-d); Arch's linter, namcap, is
# not in Debian: the test checks what it would. The package must hold the program, which runs
# SESSION_INPUT to SESSION_EXPECTED, its three manual pages, which render without
# a groff warning, and the license, and nothing else; its depends must
# name Arch's runtime packages alone.
require_tool(MAKEPKG)
# makepkg stops at once where pacman is missing, though -d leaves it unused.
require_tool(PACMAN)
require_tool(BSDTAR)
require_tool(FAKEROOT)
require_tool(GIT)
require_tool(GROFF)
require_tool(GZIP)
require_tool(UNSHARE)
skip_unless_git_checkout(${SOURCE_DIR} "the source release")
message(STATUS "namcap, Arch's linter, is not in Debian: not run")

set(tarball ${SCRATCH}/procesori-${VERSION}.tar.gz)
run(${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DVERSION=${VERSION}
  -DOUTPUT=${tarball} -P ${SOURCE_DIR}/packaging/source_tarball.cmake)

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
set(work ${SCRATCH}/arch)
file(MAKE_DIRECTORY ${work})
math(EXPR builds "${BUILDS_AT_ONCE} + 1")
set(builder_env ${CMAKE_COMMAND} -E env HOME=${work} TMPDIR=${work} PROCESORI_BUILDS_AT_ONCE=${builds})
run(${as_builder} ${CMAKE_COMMAND} -E chdir ${work} ${CMAKE_COMMAND} -E tar xzf ${tarball})
set(top ${work}/procesori-${VERSION})
run(${as_builder} ${builder_env} ${CMAKE_COMMAND} -E chdir ${top} ${MAKEPKG} -d --noconfirm --nocolor)
set(log "${output}")
if(NOT log MATCHES "Starting check\\(\\)" OR NOT log MATCHES "100% tests passed")
  fail("makepkg did not run check() to its end:\n${log}")
endif()
file(GLOB package ${top}/procesori-${VERSION}-1-x86_64.pkg.tar.*)
if(NOT package)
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
