# SPDX-License-Identifier: MIT
# The RPM package, built as Fedora's and openSUSE's build services build it:
# `rpmbuild -ta` on the source release among the release files
# (RELEASE_FILES), with the debug packages on, as Fedora's
# redhat-rpm-config turns them on for every spec
# (rpm_debug_packages.macros), and with Fedora's CMake macros
# (rpm_cmake.macros), which Debian's rpm lacks and the spec uses alone. It
# is built twice: as Fedora builds it, with its %check, and again, without
# it, in another time zone and umask, for the comparison. Then:
# - rpmlint (settings in packaging/rpm/rpmlint.toml) reports no error and
#   no warning on the spec, the source RPM among the release files and
#   every binary RPM;
# - the first build's log shows its compile commands, with the
#   distribution's flags and none of the build's own after them, in the
#   macros' own build folder, and %ctest runs the tests there;
# - it makes a -debugsource package that holds the program's sources, and
#   a -debuginfo package;
# - the binary RPM, unpacked with rpm2cpio, holds the program, which runs
#   SESSION_INPUT to SESSION_EXPECTED, each manual page, which renders with no
#   groff warning, and a README whose links all resolve where it lies;
# - it requires the C and C++ runtime libraries alone;
# - the spec's BuildRequires are what the package's build found;
# - the two builds make the same RPMs byte for byte.
# Debian's rpm database knows none of the BuildRequires, so rpmbuild runs
# with --nodeps here. It builds and runs its %check with as many jobs as
# this build runs tests, beside the tests of this run: one build more at
# once, for its time limits. Skipped, saying so, where a tool is missing.
# PYTHON runs the documents' link check, LINKS.
require_tool(RPMBUILD RPM RPM2CPIO RPMLINT CPIO GROFF GZIP SH PYTHON FIND_DEBUGINFO EU_STRIP UNSHARE)
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
require_release_file(tarball procesori-${VERSION}.tar.gz)
require_release_file(source procesori-${VERSION}-1.src.rpm)
set(packaging ${SOURCE_DIR}/packaging)
# The distribution's flags, which no build adds itself, so that the log
# shows whose flags count.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/rpm_flags.macros distribution_flags REGEX "^%optflags ")
string(REGEX REPLACE "^%optflags +" "" distribution_flags "${distribution_flags}")

# build(NAME TZ UMASK [NOCHECK]): the binary RPMs built from the release
# into SCRATCH/NAME/out, in time zone TZ under UMASK, with rpmbuild
# loading the macros files of a distribution's build here; its log is
# SCRATCH/NAME/log.
function(build name zone mask)
  set(work ${SCRATCH}/${name})
  file(MAKE_DIRECTORY ${work}/out)
  set(load ${CMAKE_CURRENT_LIST_DIR}/rpm_flags.macros)
  foreach(file rpm_debug_packages.macros rpm_cmake.macros)
    string(APPEND load ":${CMAKE_CURRENT_LIST_DIR}/${file}")
  endforeach()
  math(EXPR builds "${BUILDS_AT_ONCE} + 1")
  under_umask(in_its_circumstances ${mask})
  set(env ${CMAKE_COMMAND} -E env TZ=${zone} PROCESORI_BUILDS_AT_ONCE=${builds} ${in_its_circumstances})
  run(${env} ${CMAKE_COMMAND} -DRPMBUILD=${RPMBUILD} -DUNSHARE=${UNSHARE} -DGIT=${GIT} -DSOURCE_DIR=${SOURCE_DIR}
    -DTARBALL=${tarball} -DMODE=binary -DNOCHECK=${ARGN} -DLOAD=${load} -DEXTRA=--nodeps -DWORK=${work}/rpmbuild
    -DJOBS=${TESTS_AT_ONCE} -DLOG=${work}/log -DOUTPUT=${work}/out -P ${packaging}/rpm/rpmbuild.cmake)
endfunction()
build(fedora UTC 022)
build(again Pacific/Kiritimati 077 NOCHECK)

set(out ${SCRATCH}/fedora/out)
file(GLOB rpms RELATIVE ${out} ${out}/*.rpm)
list(SORT rpms)
set(expected procesori-${VERSION}-1.x86_64.rpm
  procesori-debuginfo-${VERSION}-1.x86_64.rpm procesori-debugsource-${VERSION}-1.x86_64.rpm)
list(SORT expected)
if(NOT rpms STREQUAL expected)
  fail("the build made\n  ${rpms}\ninstead of\n  ${expected}")
endif()
foreach(rpm IN LISTS rpms)
  file(SHA256 ${out}/${rpm} first_sum)
  set(second_sum "")
  if(EXISTS ${SCRATCH}/again/out/${rpm})
    file(SHA256 ${SCRATCH}/again/out/${rpm} second_sum)
  endif()
  if(NOT first_sum STREQUAL second_sum)
    fail("${rpm} differs between two builds of one commit (or the second made none)")
  endif()
endforeach()
message(STATUS "two builds made the same bytes: ${rpms}")
set(binary ${out}/procesori-${VERSION}-1.x86_64.rpm)

# The log: the sources' compile commands shown, each with the
# distribution's flags, and no optimisation or debug level after them.
file(GLOB sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp)
list(REMOVE_ITEM sources src/console_streams_stdio.cpp)
file(STRINGS ${SCRATCH}/fedora/log log)
foreach(file IN LISTS sources)
  set(compiles ${log})
  list(FILTER compiles INCLUDE REGEX " -c [^ ]*/${file}$")
  if(NOT compiles)
    fail("the build's log shows no compile command for ${file}")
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
file(READ ${SCRATCH}/fedora/log log)
if(NOT log MATCHES "-B \"?redhat-linux-build\"? " OR NOT log MATCHES "ctest --test-dir \"?redhat-linux-build\"? "
    OR NOT log MATCHES "100% tests passed")
  fail("with Fedora's macros, the build and its tests do not run in redhat-linux-build:\n${log}")
endif()

# The debug packages: the -debugsource package holds the sources that the
# program is compiled from, where Fedora's debuginfo tools put them.
run(${RPM} -qlp ${out}/procesori-debugsource-${VERSION}-1.x86_64.rpm)
foreach(file IN LISTS sources)
  if(NOT output MATCHES "/usr/src/debug/procesori-${VERSION}-1\\.x86_64/${file}\n")
    fail("the -debugsource package lacks ${file}:\n${output}")
  endif()
endforeach()
run(${RPM} -qlp ${out}/procesori-debuginfo-${VERSION}-1.x86_64.rpm)
if(NOT output MATCHES "/usr/lib/debug/usr/bin/procesori-${VERSION}-1\\.x86_64\\.debug\n")
  fail("the -debuginfo package lacks the program's debug information:\n${output}")
endif()
message(STATUS "the build shows the distribution's flags and makes debug packages with the sources")

# The spec as the source release carries it.
file(MAKE_DIRECTORY ${SCRATCH}/release)
run(${CMAKE_COMMAND} -E chdir ${SCRATCH}/release ${CMAKE_COMMAND} -E tar xzf ${tarball})
set(spec ${SCRATCH}/release/procesori-${VERSION}/procesori.spec)
file(GLOB binaries ${out}/*.x86_64.rpm)
run(${RPMLINT} -c ${packaging}/rpm/rpmlint.toml ${spec} ${source} ${binaries})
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
# configured again here as the spec configures it, with the project's
# defaults.
run(${CMAKE_COMMAND} -S ${SCRATCH}/release/procesori-${VERSION} -B ${SCRATCH}/release/configured)
file(STRINGS ${SCRATCH}/release/configured/CMakeCache.txt cache_lines)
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
