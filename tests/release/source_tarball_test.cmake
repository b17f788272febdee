# SPDX-License-Identifier: MIT
# Makes the source release from the commit checked out in SOURCE_DIR, as the
# `dist` target does (with the RPM spec that BUILD_DIR wrote), unpacks it in
# SCRATCH and checks that it holds one top folder procesori-VERSION/ with no
# build tree in it, the spec among its files, and documents whose links
# resolve there (LINKS, run by PYTHON); then configures and
# builds the README's program preset from it and runs SESSION.in to
# SESSION.out with the program built. SCRATCH is removed when the script
# ends, pass or fail.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/helpers.cmake)
file(MAKE_DIRECTORY ${SCRATCH}/unpacked)

if(NOT PYTHON)
  skipped("python3, which checks the documents' links, is not installed (Debian package python3)")
  return()
endif()
find_program(GIT git)
if(NOT GIT OR NOT EXISTS ${SOURCE_DIR}/.git)
  skipped("the source release is made from a git checkout, and ${SOURCE_DIR} is not one")
  return()
endif()
set(top procesori-${VERSION})
set(tarball ${SCRATCH}/${top}.tar.gz)
run(${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DVERSION=${VERSION}
  -DOUTPUT=${tarball} -P ${SOURCE_DIR}/packaging/source_tarball.cmake)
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
    doc/procesori.1 doc/sr/procesori.1 doc/sr@latin/procesori.1 packaging/debian/changelog procesori.spec)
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
run_session(PROGRAM ${source}/build-program/procesori INPUT ${SESSION}.in EXPECTED ${SESSION}.out
  WHO "the program built from the source release")
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "${top}.tar.gz builds the program preset, which runs its session")
