# SPDX-License-Identifier: MIT
# The source release among the release files (RELEASE_FILES), which is also
# the Debian source package's upstream tarball:
# - the .dsc names procesori_VERSION.orig.tar.gz with its size and sum, and
#   that file is the release, byte for byte;
# - it holds one top folder procesori-VERSION/, with the RPM spec at its
#   top and the sources, and neither a build tree, nor debian/, which the
#   source package brings on its own; its members' modes are 0644 and 0755
#   alone, whatever the umask of the build that made it;
# - its documents' links resolve in it (LINKS, run by PYTHON);
# - unpacked by itself (no debian/, no git), it configures with the
#   project's defaults, as a distribution configures it, builds, and its
#   tests pass: the unit tests and the sessions, those of every build, and
#   no other; and the README's program preset builds a program that runs
#   SESSION_INPUT to SESSION_EXPECTED.
require_tool(PYTHON)
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
set(top procesori-${VERSION})
require_release_file(tarball ${top}.tar.gz)
require_release_file(orig procesori_${VERSION}.orig.tar.gz)
file(GLOB dsc ${RELEASE_FILES}/procesori_${VERSION}-*.dsc)
if(NOT dsc)
  fail("no .dsc among the release files")
endif()

file(SHA256 ${tarball} release_sum)
file(SHA256 ${orig} orig_sum)
file(SIZE ${tarball} release_size)
if(NOT orig_sum STREQUAL release_sum)
  fail("procesori_${VERSION}.orig.tar.gz is another file than the release ${top}.tar.gz")
endif()
file(READ ${dsc} dsc_text)
if(NOT dsc_text MATCHES "\n ${release_sum} ${release_size} procesori_${VERSION}\\.orig\\.tar\\.gz\n")
  fail("the .dsc does not name the release, with its sum and size, as its upstream tarball:\n${dsc_text}")
endif()

# `tar tv` shows each member's mode, then its owner, size, time and name.
run(${CMAKE_COMMAND} -E env LC_ALL=C TZ=UTC tar -tvzf ${tarball})
string(REGEX REPLACE "\n$" "" listing "${output}")
string(REPLACE "\n" ";" members "${listing}")
set(names "")
foreach(member IN LISTS members)
  if(NOT member MATCHES "^([-dl][rwx-]+) +[^ ]+ +[0-9]+ [0-9-]+ [0-9:]+ (.+)$")
    fail("tar lists a member as \"${member}\"")
  endif()
  set(mode ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  string(APPEND names "${name}\n")
  if(NOT mode MATCHES "^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$")
    fail("${name} has the mode ${mode}, not 0644 or 0755")
  endif()
  if(NOT name MATCHES "^${top}/")
    fail("${name} lies outside the top folder ${top}/")
  endif()
  if(name MATCHES "^${top}/(build[^/]*|debian)/.+" OR name MATCHES "/(CMakeCache.txt|crash-[^/]*|compile_commands.json)$")
    fail("the source release holds ${name}, which is not upstream's source")
  endif()
endforeach()
foreach(needed CMakeLists.txt CMakePresets.json LICENSE README.md src/main.cpp tests/CMakeLists.txt
    packaging/description.txt doc/procesori.1 doc/sr/procesori.1 doc/sr@latin/procesori.1 procesori.spec)
  if(NOT names MATCHES "(^|\n)${top}/${needed}\n")
    fail("the source release lacks ${needed}")
  endif()
endforeach()

file(MAKE_DIRECTORY ${SCRATCH}/unpacked)
run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/unpacked ${CMAKE_COMMAND} -E tar xzf ${tarball})
set(source ${SCRATCH}/unpacked/${top})
run(${PYTHON} ${LINKS} ${source})

# As a distribution builds it: no option, its standard steps. It is one
# build more beside this run's tests, for their time limits.
math(EXPR builds "${BUILDS_AT_ONCE} + 1")
set(build ${SCRATCH}/build)
set(alone ${CMAKE_COMMAND} -E env PROCESORI_BUILDS_AT_ONCE=${builds})
run(${alone} ${CMAKE_COMMAND} -S ${source} -B ${build})
run(${alone} ${CMAKE_COMMAND} --build ${build} -j ${TESTS_AT_ONCE})
run(${CMAKE_COMMAND} -E chdir ${build} ${CMAKE_CTEST_COMMAND} --print-labels)
string(REGEX REPLACE ".*All Labels:\n" "" labels "${output}")
string(REGEX MATCHALL "[^ \n]+" labels "${labels}")
list(SORT labels)
if(NOT labels STREQUAL "session;unit")
  fail("the release's own build declares tests labelled \"${labels}\", not the unit tests and the sessions alone")
endif()
run(${alone} ${CMAKE_CTEST_COMMAND} --test-dir ${build} -j ${TESTS_AT_ONCE} --output-on-failure)
string(REGEX MATCH "100% tests passed, 0 tests failed out of [0-9]+" passed "${output}")
if(NOT passed)
  fail("the release's own tests did not all pass:\n${output}")
endif()
message(STATUS "the release, unpacked by itself: ${passed}")

run(${CMAKE_COMMAND} -E chdir ${source} ${CMAKE_COMMAND} --preset program)
run(${CMAKE_COMMAND} -E chdir ${source} ${CMAKE_COMMAND} --build --preset program)
run_session(PROGRAM ${source}/build-program/procesori INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED}
  SECONDS ${SESSION_SECONDS} WHO "the program built from the source release")
message(STATUS "${top}.tar.gz builds the program preset, which runs its session")
