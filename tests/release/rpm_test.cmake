# SPDX-License-Identifier: MIT
# The RPM package, built as Fedora's and openSUSE's build services build it:
# `rpmbuild -ta` on the source release that the `dist` target makes from
# the commit checked out in SOURCE_DIR (with the spec BUILD_DIR wrote), its
# %check included. Then:
# - rpmlint (settings in packaging/rpm/rpmlint.toml) reports no error and
#   no warning on the spec, the source RPM and the binary RPM;
# - the binary RPM, unpacked with rpm2cpio, holds the program, which runs
#   SESSION.in to SESSION.out, each manual page, which renders with no
#   groff warning, and a README whose links all resolve where it lies;
# - it requires the C and C++ runtime libraries alone;
# - the spec's BuildRequires are what the package's build found;
# - a second build, in another folder, time zone and umask, makes the same
#   RPMs byte for byte.
# Debian's rpm database knows none of the BuildRequires, so rpmbuild runs
# with --nodeps here. It builds and runs its %check with as many jobs as
# this build runs tests, beside the tests of this run: one build more at
# once, for its time limits. Skipped, saying so, where a tool is missing.
# PYTHON runs the documents' link check, LINKS.
require_tool(RPMBUILD RPM RPM2CPIO RPMLINT CPIO GROFF GZIP GIT SH PYTHON)
if(NOT EXISTS ${SOURCE_DIR}/.git)
  skipped("the source release is made from a git checkout, and ${SOURCE_DIR} is not one")
  return()
endif()
set(packaging ${SOURCE_DIR}/packaging)

# build(NAME TZ UMASK [NOCHECK]): the source release made and built into
# SCRATCH/NAME/out, in a folder of its own, in time zone TZ under UMASK.
function(build name zone mask)
  set(work ${SCRATCH}/${name})
  file(MAKE_DIRECTORY ${work}/out)
  set(tarball ${work}/procesori-${VERSION}.tar.gz)
  math(EXPR builds "${BUILDS_AT_ONCE} + 1")
  set(env ${CMAKE_COMMAND} -E env TZ=${zone} PROCESORI_BUILDS_AT_ONCE=${builds} ${SH} -c "umask ${mask} && exec \"$@\"" sh)
  run(${env} ${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DVERSION=${VERSION}
    -DOUTPUT=${tarball} -P ${packaging}/source_tarball.cmake)
  foreach(mode source binary)
    run(${env} ${CMAKE_COMMAND} -DRPMBUILD=${RPMBUILD} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DTARBALL=${tarball}
      -DMODE=${mode} -DNOCHECK=${ARGN} -DEXTRA=--nodeps -DJOBS=${TESTS_AT_ONCE}
      -DOUTPUT=${work}/out -P ${packaging}/rpm/rpmbuild.cmake)
  endforeach()
endfunction()
build(first UTC 022)
build(second Pacific/Kiritimati 077 NOCHECK)

set(out ${SCRATCH}/first/out)
file(GLOB rpms RELATIVE ${out} ${out}/*.rpm)
list(SORT rpms)
set(binary "")
set(source "")
foreach(rpm IN LISTS rpms)
  if(rpm MATCHES "\\.src\\.rpm$")
    set(source ${out}/${rpm})
  else()
    list(APPEND binary ${out}/${rpm})
  endif()
  file(SHA256 ${out}/${rpm} first_sum)
  set(second_sum "")
  if(EXISTS ${SCRATCH}/second/out/${rpm})
    file(SHA256 ${SCRATCH}/second/out/${rpm} second_sum)
  endif()
  if(NOT first_sum STREQUAL second_sum)
    fail("${rpm} differs between two builds of one commit (or the second made none)")
  endif()
endforeach()
list(LENGTH binary count)
if(NOT source OR NOT count EQUAL 1)
  fail("expected one source RPM and one binary RPM, found: ${rpms}")
endif()
message(STATUS "two builds made the same bytes: ${rpms}")

# The spec as the source release carries it.
run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/first ${CMAKE_COMMAND} -E tar xzf procesori-${VERSION}.tar.gz
  procesori-${VERSION}/procesori.spec)
set(spec ${SCRATCH}/first/procesori-${VERSION}/procesori.spec)
run(${RPMLINT} -c ${packaging}/rpm/rpmlint.toml ${spec} ${source} ${binary})
if(NOT output MATCHES " 0 errors, 0 warnings")
  fail("rpmlint found faults:\n${output}")
endif()

run(${RPM} -qp --requires ${binary})
string(REPLACE "\n" ";" requirements "${output}")
foreach(requirement IN LISTS requirements)
  # rpmlib() names features of rpm itself, and rtld() the dynamic loader.
  if(requirement AND NOT requirement MATCHES "^(libc|libm|libstdc\\+\\+|libgcc_s)\\.so\\.[0-9]+|^rtld\\(|^rpmlib\\(")
    fail("the package requires ${requirement}, which is no C or C++ runtime library")
  endif()
endforeach()

# The BuildRequires against what the package's build found: for each cache
# entry of the build's, the requirement that brings it in both distributions.
# Everything else the build and its %check run (sh, yes, head) is in every
# buildroot.
set(found_by_requirement
  CMAKE_CXX_COMPILER gcc-c++
  FastFloat_DIR "cmake(FastFloat)"
  GTest_DIR "cmake(GTest)"
  GZIP gzip
  SETPRIV /usr/bin/setpriv
  PRLIMIT /usr/bin/prlimit)
file(STRINGS ${spec} build_requires REGEX "^BuildRequires:")
list(TRANSFORM build_requires REPLACE "^BuildRequires: *([^ ]+).*$" "\\1")
# rpmbuild removes its build when done, so the source release is
# configured again here as the spec configures it.
run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/first ${CMAKE_COMMAND} -E tar xzf procesori-${VERSION}.tar.gz)
run(${CMAKE_COMMAND} -S ${SCRATCH}/first/procesori-${VERSION} -B ${SCRATCH}/first/configured
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROCESORI_BENCH=OFF)
file(STRINGS ${SCRATCH}/first/configured/CMakeCache.txt cache_lines)
set(stated cmake)
while(found_by_requirement)
  list(POP_FRONT found_by_requirement entry requirement)
  list(APPEND stated ${requirement})
  if(NOT requirement IN_LIST build_requires)
    fail("the package's build uses ${entry}, but the spec does not require ${requirement}")
  endif()
  set(entry_line ${cache_lines})
  list(FILTER entry_line INCLUDE REGEX "^${entry}:")
  if(NOT entry_line OR entry_line MATCHES "NOTFOUND")
    fail("the spec requires ${requirement} for ${entry}, which the package's build did not find")
  endif()
endwhile()
foreach(requirement IN LISTS build_requires)
  if(NOT requirement IN_LIST stated)
    fail("the spec requires ${requirement}, which this test does not know the build to use")
  endif()
endforeach()

set(root ${SCRATCH}/root)
file(MAKE_DIRECTORY ${root})
execute_process(COMMAND ${dies_with_the_script} ${RPM2CPIO} ${binary}
  COMMAND ${dies_with_the_script} ${CPIO} -idm --quiet
  WORKING_DIRECTORY ${root} RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
if(NOT statuses STREQUAL "0;0")
  fail("rpm2cpio | cpio failed (${statuses}):\n${errors}")
endif()
run_session(PROGRAM ${root}/usr/bin/procesori INPUT ${SESSION}.in EXPECTED ${SESSION}.out
  SECONDS ${SESSION_SECONDS} WHO "the program of the binary RPM")
foreach(page man1 sr/man1 sr@latin/man1)
  set(page ${root}/usr/share/man/${page}/procesori.1.gz)
  if(NOT EXISTS ${page})
    fail("the binary RPM lacks ${page}")
  endif()
  execute_process(COMMAND ${dies_with_the_script} ${GZIP} -dc ${page}
    COMMAND ${dies_with_the_script} ${CMAKE_COMMAND} -E env LANG=C.UTF-8 LC_ALL=C.UTF-8
      ${GROFF} -k -man -ww -Tutf8
    RESULTS_VARIABLE statuses OUTPUT_QUIET ERROR_VARIABLE warnings)
  if(NOT statuses STREQUAL "0;0" OR NOT warnings STREQUAL "")
    fail("${page} does not render cleanly (${statuses}):\n${warnings}")
  endif()
endforeach()
file(GLOB readme ${root}/usr/share/doc/procesori*/README.md)
file(GLOB license ${root}/usr/share/licenses/procesori*/LICENSE)
if(NOT readme OR NOT license)
  fail("the binary RPM lacks its README or its LICENSE")
endif()
run(${PYTHON} ${LINKS} --shipped ${readme})
message(STATUS "the RPMs pass rpmlint, rebuild byte for byte, and the program in them runs its session")
