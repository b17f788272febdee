# SPDX-License-Identifier: MIT
# The RPM package, built as Fedora's and openSUSE's build services build it:
# `rpmbuild -ta` on the source release that the `dist` target makes from
# the commit checked out in SOURCE_DIR (with the spec BUILD_DIR wrote), with
# the debug packages on, as Fedora's redhat-rpm-config turns them on for
# every spec (rpm_debug_packages.macros), which Debian's rpm does not. It
# is built three times: with Fedora's CMake macros (rpm_cmake.macros), and
# twice with Debian's rpm as it is, which has none, the second time
# without its %check, in another time zone and umask. Then:
# - rpmlint (settings in packaging/rpm/rpmlint.toml) reports no error and
#   no warning on the spec, the source RPM and every binary RPM;
# - each build's log shows its compile commands, with the distribution's
#   flags and none of the build's own after them; Fedora's macros build in
#   their own folder, and %ctest runs the tests there;
# - each build makes a -debugsource package that holds the program's
#   sources, and a -debuginfo package;
# - the binary RPM, unpacked with rpm2cpio, holds the program, which runs
#   SESSION_INPUT to SESSION_EXPECTED, each manual page, which renders with no
#   groff warning, and a README whose links all resolve where it lies;
# - it requires the C and C++ runtime libraries alone;
# - the spec's BuildRequires are what the package's build found;
# - the two builds with Debian's rpm make the same RPMs byte for byte.
# Debian's rpm database knows none of the BuildRequires, so rpmbuild runs
# with --nodeps here. It builds and runs its %check with as many jobs as
# this build runs tests, beside the tests of this run: one build more at
# once, for its time limits. Skipped, saying so, where a tool is missing.
# PYTHON runs the documents' link check, LINKS.
require_tool(RPMBUILD RPM RPM2CPIO RPMLINT CPIO GROFF GZIP GIT SH PYTHON FIND_DEBUGINFO EU_STRIP)
skip_unless_git_checkout(${SOURCE_DIR} "the source release")
set(packaging ${SOURCE_DIR}/packaging)
# The distribution's flags, which no build adds itself, so that the log
# shows whose flags count.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/rpm_flags.macros distribution_flags REGEX "^%optflags ")
string(REGEX REPLACE "^%optflags +" "" distribution_flags "${distribution_flags}")

# build(NAME TZ UMASK MACROS [NOCHECK]): the source release made and built
# into SCRATCH/NAME/out, in a folder of its own, in time zone TZ under
# UMASK, with rpmbuild loading the macros files MACROS (names in this
# folder, separated by colons) and rpm_flags.macros; its log is
# SCRATCH/NAME/log.
function(build name zone mask macros)
  set(work ${SCRATCH}/${name})
  file(MAKE_DIRECTORY ${work}/out)
  set(tarball ${work}/procesori-${VERSION}.tar.gz)
  set(load ${CMAKE_CURRENT_LIST_DIR}/rpm_flags.macros)
  string(REPLACE ":" ";" macros "${macros}")
  foreach(file IN LISTS macros)
    string(APPEND load ":${CMAKE_CURRENT_LIST_DIR}/${file}")
  endforeach()
  math(EXPR builds "${BUILDS_AT_ONCE} + 1")
  under_umask(in_its_circumstances ${mask})
  set(env ${CMAKE_COMMAND} -E env TZ=${zone} PROCESORI_BUILDS_AT_ONCE=${builds} ${in_its_circumstances})
  run(${env} ${CMAKE_COMMAND} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DBUILD_DIR=${BUILD_DIR} -DVERSION=${VERSION}
    -DOUTPUT=${tarball} -P ${packaging}/source_tarball.cmake)
  run(${env} ${CMAKE_COMMAND} -DRPMBUILD=${RPMBUILD} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DTARBALL=${tarball}
    -DMODE=source -DOUTPUT=${work}/out -P ${packaging}/rpm/rpmbuild.cmake)
  run(${env} ${CMAKE_COMMAND} -DRPMBUILD=${RPMBUILD} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR} -DTARBALL=${tarball}
    -DMODE=binary -DNOCHECK=${ARGN} -DLOAD=${load} -DEXTRA=--nodeps
    -DJOBS=${TESTS_AT_ONCE} -DLOG=${work}/log -DOUTPUT=${work}/out -P ${packaging}/rpm/rpmbuild.cmake)
endfunction()
build(fedora UTC 022 rpm_debug_packages.macros:rpm_cmake.macros)
build(first UTC 022 rpm_debug_packages.macros)
build(second Pacific/Kiritimati 077 rpm_debug_packages.macros NOCHECK)

set(out ${SCRATCH}/first/out)
file(GLOB rpms RELATIVE ${out} ${out}/*.rpm)
list(SORT rpms)
set(expected procesori-${VERSION}-1.src.rpm procesori-${VERSION}-1.x86_64.rpm
  procesori-debuginfo-${VERSION}-1.x86_64.rpm procesori-debugsource-${VERSION}-1.x86_64.rpm)
list(SORT expected)
foreach(name fedora first)
  file(GLOB made RELATIVE ${SCRATCH}/${name}/out ${SCRATCH}/${name}/out/*.rpm)
  list(SORT made)
  if(NOT made STREQUAL expected)
    fail("the ${name} build made\n  ${made}\ninstead of\n  ${expected}")
  endif()
endforeach()
foreach(rpm IN LISTS rpms)
  file(SHA256 ${out}/${rpm} first_sum)
  set(second_sum "")
  if(EXISTS ${SCRATCH}/second/out/${rpm})
    file(SHA256 ${SCRATCH}/second/out/${rpm} second_sum)
  endif()
  if(NOT first_sum STREQUAL second_sum)
    fail("${rpm} differs between two builds of one commit (or the second made none)")
  endif()
endforeach()
message(STATUS "two builds made the same bytes: ${rpms}")
set(source ${out}/procesori-${VERSION}-1.src.rpm)
set(binary ${out}/procesori-${VERSION}-1.x86_64.rpm)

# The logs: the sources' compile commands shown, each with the
# distribution's flags, and no optimisation or debug level after them.
file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp)
list(REMOVE_ITEM sources src/console_streams_stdio.cpp)
foreach(name fedora first)
  file(STRINGS ${SCRATCH}/${name}/log log)
  foreach(file IN LISTS sources)
    set(compiles ${log})
    list(FILTER compiles INCLUDE REGEX " -c [^ ]*/${file}$")
    if(NOT compiles)
      fail("the ${name} build's log shows no compile command for ${file}")
    endif()
    foreach(command IN LISTS compiles)
      string(FIND "${command}" " ${distribution_flags} " at)
      if(at LESS 0)
        fail("${file} is compiled without the distribution's flags (${distribution_flags}):\n${command}")
      endif()
      string(SUBSTRING "${command}" ${at} -1 after)
      string(REPLACE " ${distribution_flags} " " " after "${after}")
      if(after MATCHES " (-O[0-9sgz]?|-g[0-9]?|-DNDEBUG) ")
        fail("the build adds ${CMAKE_MATCH_1} after the distribution's flags:\n${command}")
      endif()
    endforeach()
  endforeach()
endforeach()
file(READ ${SCRATCH}/fedora/log log)
if(NOT log MATCHES "-B \"?redhat-linux-build\"? " OR NOT log MATCHES "ctest --test-dir \"?redhat-linux-build\"? "
    OR NOT log MATCHES "100% tests passed")
  fail("with Fedora's macros, the build and its tests do not run in redhat-linux-build:\n${log}")
endif()

# The debug packages: the -debugsource package holds the sources that the
# program is compiled from, where Fedora's debuginfo tools put them.
foreach(name fedora first)
  run(${RPM} -qlp ${SCRATCH}/${name}/out/procesori-debugsource-${VERSION}-1.x86_64.rpm)
  foreach(file IN LISTS sources)
    if(NOT output MATCHES "/usr/src/debug/procesori-${VERSION}-1\\.x86_64/${file}\n")
      fail("the ${name} build's -debugsource package lacks ${file}:\n${output}")
    endif()
  endforeach()
  run(${RPM} -qlp ${SCRATCH}/${name}/out/procesori-debuginfo-${VERSION}-1.x86_64.rpm)
  if(NOT output MATCHES "/usr/lib/debug/usr/bin/procesori-${VERSION}-1\\.x86_64\\.debug\n")
    fail("the ${name} build's -debuginfo package lacks the program's debug information:\n${output}")
  endif()
endforeach()
message(STATUS "both kinds of build show the distribution's flags and make debug packages with the sources")

# The spec as the source release carries it.
run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/first ${CMAKE_COMMAND} -E tar xzf procesori-${VERSION}.tar.gz
  procesori-${VERSION}/procesori.spec)
set(spec ${SCRATCH}/first/procesori-${VERSION}/procesori.spec)
file(GLOB fedora_binaries ${SCRATCH}/fedora/out/*.x86_64.rpm)
file(GLOB first_binaries ${out}/*.x86_64.rpm)
run(${RPMLINT} -c ${packaging}/rpm/rpmlint.toml ${spec} ${source} ${first_binaries} ${fedora_binaries})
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
  FastFloat_DIR fast_float-static
  GTest_DIR "cmake(GTest)"
  GZIP gzip
  SETPRIV util-linux
  PRLIMIT util-linux
  PYTHON python3)
file(STRINGS ${spec} build_requires REGEX "^BuildRequires:")
list(TRANSFORM build_requires REPLACE "^BuildRequires: *([^ ]+).*$" "\\1")
# rpmbuild removes its build when done, so the source release is
# configured again here as the spec configures it.
run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/first ${CMAKE_COMMAND} -E tar xzf procesori-${VERSION}.tar.gz)
run(${CMAKE_COMMAND} -S ${SCRATCH}/first/procesori-${VERSION} -B ${SCRATCH}/first/configured
  -DCMAKE_BUILD_TYPE=None -DPROCESORI_BENCH=OFF -DPROCESORI_FIXED_PATHS=OFF)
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
run_session(PROGRAM ${root}/usr/bin/procesori INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED}
  SECONDS ${SESSION_SECONDS} WHO "the program of the binary RPM")
foreach(page man1 sr/man1 sr@latin/man1)
  set(page ${root}/usr/share/man/${page}/procesori.1.gz)
  if(NOT EXISTS ${page})
    fail("the binary RPM lacks ${page}")
  endif()
  render_man_page(${page} text)
endforeach()
file(GLOB readme ${root}/usr/share/doc/procesori*/README.md)
file(GLOB license ${root}/usr/share/licenses/procesori*/LICENSE)
if(NOT readme OR NOT license)
  fail("the binary RPM lacks its README or its LICENSE")
endif()
run(${PYTHON} ${LINKS} --shipped ${readme})
message(STATUS "the RPMs pass rpmlint, rebuild byte for byte, and the program in them runs its session")
