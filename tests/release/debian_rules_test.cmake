# SPDX-License-Identifier: MIT
# debian/rules run by itself, as Debian Policy wants its targets to work,
# with an empty environment (nothing of dpkg-buildpackage's) but for the
# system's PATH, as every shell has one, without which make finds no
# command: in the source
# package among the release files (RELEASE_FILES), unpacked by
# dpkg-source, `debian/rules build` builds the program and runs the
# build's tests, `fakeroot debian/rules binary` makes a .deb that holds the
# files of the .deb among the release files, and `debian/rules clean`
# leaves the tree as it was unpacked.
require_tool(DPKG_SOURCE DH FAKEROOT DPKG_DEB)
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
require_release_file(dsc procesori_${VERSION}-1.dsc)
require_release_file(release_deb procesori_${VERSION}-1_amd64.deb)
under_umask(with_modes 022)
run(${with_modes} ${DPKG_SOURCE} --extract ${dsc} ${SCRATCH}/source)
set(source ${SCRATCH}/source)
file(GLOB_RECURSE unpacked RELATIVE ${source} ${source}/*)

# rules(TARGET [WRAPPER]): `debian/rules TARGET` in the unpacked tree, with
# no variable in its environment but PATH.
function(rules target)
  run(${CMAKE_COMMAND} -E chdir ${source} ${ENV_COMMAND} -i PATH=/usr/sbin:/usr/bin:/sbin:/bin ${ARGN}
    ./debian/rules ${target})
  message(STATUS "debian/rules ${target}: done")
endfunction()
rules(build)
rules(binary ${FAKEROOT})

file(GLOB deb ${SCRATCH}/procesori_${VERSION}-1_*.deb)
if(NOT deb)
  fail("fakeroot debian/rules binary made no .deb")
endif()
# names(VARIABLE PACKAGE): the paths of the files PACKAGE holds, sorted.
function(names variable package)
  run(${DPKG_DEB} --contents ${package})
  string(REGEX MATCHALL "\\./[^\n]*[^/\n]\n" paths "${output}")
  list(TRANSFORM paths STRIP)
  list(SORT paths)
  set(${variable} "${paths}" PARENT_SCOPE)
endfunction()
names(built ${deb})
names(released ${release_deb})
if(NOT built STREQUAL released OR NOT built)
  fail("debian/rules binary made a package of\n  ${built}\nwhere the release's holds\n  ${released}")
endif()

rules(clean)
file(GLOB_RECURSE cleaned RELATIVE ${source} ${source}/*)
if(NOT cleaned STREQUAL unpacked)
  set(left ${cleaned})
  list(REMOVE_ITEM left ${unpacked})
  set(gone ${unpacked})
  list(REMOVE_ITEM gone ${cleaned})
  fail("debian/rules clean left the tree otherwise than unpacked: left ${left}; gone ${gone}")
endif()
message(STATUS "debian/rules build, binary and clean work by themselves: the package holds ${built}")
