# SPDX-License-Identifier: MIT
# Makes the release files of the commit checked out in SOURCE_DIR as the
# `dist` target makes them, with its settings, into SCRATCH (with no
# source RPM, which install.rpm builds and checks, and no .deb, which
# install.deb does). The source release
# among them must be listed in SHA256SUMS and hold one top folder
# procesori-VERSION/ with no build tree in it, the RPM spec, the PKGBUILD
# and the debian/ folder among its files, and documents whose links resolve there (LINKS, run by PYTHON);
# then the README's program preset, configured and built from it, must
# run SESSION_INPUT to SESSION_EXPECTED.
require_tool(PYTHON)
require_tool(GIT)
skip_unless_git_checkout(${SOURCE_DIR} "the source release")
file(MAKE_DIRECTORY ${SCRATCH}/unpacked)
set(top procesori-${VERSION})
set(tarball ${SCRATCH}/dist/${top}.tar.gz)
run(${CMAKE_COMMAND} ${DIST_SETTINGS} -DDIST=${SCRATCH}/dist -DRPMBUILD= -DDEB=OFF -P ${SOURCE_DIR}/packaging/dist.cmake)
file(STRINGS ${SCRATCH}/dist/SHA256SUMS sums REGEX "  ${top}\\.tar\\.gz$")
if(NOT EXISTS ${tarball} OR NOT sums)
  fail("`dist` made no ${top}.tar.gz listed in its SHA256SUMS:\n${output}")
endif()
run(${CMAKE_COMMAND} -E tar tzf ${tarball})
set(listing "${output}")
string(REPLACE "\n" ";" entries "${listing}")
foreach(entry IN LISTS entries)
  if(entry AND NOT entry MATCHES "^${top}/")
    fail("${entry} lies outside the top folder ${top}/")
  endif()
  if(entry MATCHES "^${top}/build[^/]*/.+" OR entry MATCHES "/(CMakeCache.txt|crash-[^/]*|compile_commands.json)$")
    fail("the source release holds a generated file: ${entry}")
  endif()
endforeach()
foreach(needed CMakeLists.txt CMakePresets.json LICENSE README.md src/main.cpp tests/CMakeLists.txt
    doc/procesori.1 doc/sr/procesori.1 doc/sr@latin/procesori.1 debian/changelog debian/control debian/rules procesori.spec PKGBUILD)
  if(NOT listing MATCHES "${top}/${needed}\n")
    fail("the source release lacks ${needed}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/unpacked ${CMAKE_COMMAND} -E tar xzf ${tarball})
set(source ${SCRATCH}/unpacked/${top})
# Its documents' links resolve within it.
run(${PYTHON} ${LINKS} ${source})
run(${CMAKE_COMMAND} -E chdir ${source} ${CMAKE_COMMAND} --preset program)
run(${CMAKE_COMMAND} -E chdir ${source} ${CMAKE_COMMAND} --build --preset program)
run_session(PROGRAM ${source}/build-program/procesori INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED}
  SECONDS ${SESSION_SECONDS} WHO "the program built from the source release")
message(STATUS "${top}.tar.gz builds the program preset, which runs its session")
