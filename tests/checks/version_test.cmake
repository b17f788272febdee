# SPDX-License-Identifier: MIT
# The version is written by hand in two places only: project() in
# CMakeLists.txt and debian/changelog. Every other file takes it from the
# build (${PROJECT_VERSION}, @PROJECT_VERSION@) or writes VERSION in its
# place, as in procesori-VERSION.tar.gz. Fails on any line of a file that
# git tracks in SOURCE_DIR, other than those two, that names a version by
# hand: a release file's name with a version (procesori-X.Y.Z,
# procesori_X.Y.Z), a manual page's .TH line with one, or the project's own
# VERSION anywhere. So a version raised in the two places leaves no older
# one behind. With SELF_TEST, shows instead that the check finds each kind
# of mention and lets the right ones be, on a table of files in scratch
# checkouts.
require_tool(GIT)

# version_mentions(VARIABLE SOURCE_DIR VERSION): the lines, as git grep
# prints them (FILE:LINE:TEXT), of the files tracked in the checkout
# SOURCE_DIR that name a version by hand, VERSION being the project's.
function(version_mentions variable source_dir version)
  string(REPLACE "." "\\." own "${version}")
  set(number "[0-9]+\\.[0-9]+(\\.[0-9]+)?")
  execute_process(
    COMMAND ${dies_with_the_script} ${GIT} -C ${source_dir} grep -n -I -E
      -e "procesori[-_ ]${number}"
      -e "^\\.TH .*${number}"
      -e "(^|[^0-9.])${own}([^0-9]|$)"
      -- . ":(exclude)debian/changelog"
    RESULT_VARIABLE status OUTPUT_VARIABLE found ERROR_VARIABLE errors)
  # git grep ends with 1 when no line matched.
  if(status STREQUAL "1" AND errors STREQUAL "")
    set(found "")
  elseif(NOT status STREQUAL "0")
    fail("git grep in ${source_dir} failed (${status}):\n${errors}")
  endif()
  # project()'s line is where the version is stated.
  string(REGEX REPLACE "(^|\n)CMakeLists\\.txt:[0-9]+:project\\(procesori VERSION ${own}[ )][^\n]*" "" found "${found}")
  string(STRIP "${found}" found)
  set(${variable} "${found}" PARENT_SCOPE)
endfunction()

if(NOT SELF_TEST)
  skip_unless_git_checkout(${SOURCE_DIR} "the files checked are those git tracks, and")
  version_mentions(found ${SOURCE_DIR} ${VERSION})
  if(found)
    string(SUBSTRING "${found}" 0 8000 found)
    fail("these lines name a version by hand; write VERSION, or take the project's (${VERSION}) from the build:\n${found}")
  endif()
  message(STATUS "no file but project() and debian/changelog names a version by hand")
  return()
endif()

# The self-test: the version raised from VERSION to a newer one in both
# places, and VERSION, the older one, left in a single file. The versions
# are made here from their parts, so that this file names none by hand.
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
math(EXPR major "${major} + 1")
set(new "${major}.0.0")
set(old "${VERSION}")
set(project_line "project(procesori VERSION ${new} LANGUAGES CXX)")
set(changelog "procesori (${new}-1) unstable; urgency=medium\n\n  * Raised.\n\n"
  " -- m <m@example.org>  Mon, 01 Mar 2027 00:00:00 +0000\n\n"
  "procesori (${old}-1) unstable; urgency=medium\n\n  * First.\n\n"
  " -- m <m@example.org>  Mon, 21 Dec 2026 00:00:00 +0000\n")
# Each case: a file, its one line, and whether the check must find it.
set(cases
  README.md "the source release, `procesori-${old}.tar.gz`, carries" found
  README.md "and `apt-get install ../procesori_${old}-1_amd64.deb` installs it" found
  doc/releasing.md "`procesori-${old}-win64.zip`, which holds" found
  doc/procesori.1 ".TH PROCESORI 1 \"December 2026\" \"procesori ${old}\" \"User Commands\"" found
  doc/sr/procesori.1 ".TH PROCESORI 1 \"март 2027\" \"${old}\"" found
  doc/releasing.md "The current release is ${new}." found
  CMakeLists.txt "set(CPACK_PACKAGE_FILE_NAME procesori-${old}-win64)" found
  README.md "the source release, `procesori-VERSION.tar.gz`, carries" clean
  README.md "dpkg-source -x procesori_VERSION-1.dsc && cd procesori-VERSION" clean
  doc/procesori.1 ".TH PROCESORI 1 \"@PROCESORI_MONTH@ @PROCESORI_YEAR@\" \"procesori @PROJECT_VERSION@\"" clean
  CMakeLists.txt "set(CPACK_PACKAGE_FILE_NAME procesori-\${PROJECT_VERSION}-win64)" clean
  CMakeLists.txt "cmake_minimum_required(VERSION 3.20)" clean
  doc/platforms.md "g++ 12 with libstdc++, clang 14 with libc++ 14" clean)
set(number 0)
while(cases)
  list(POP_FRONT cases file line expected)
  math(EXPR number "${number} + 1")
  set(checkout ${SCRATCH}/case-${number})
  file(WRITE ${checkout}/CMakeLists.txt "${project_line}\n")
  file(WRITE ${checkout}/debian/changelog "${changelog}")
  file(APPEND ${checkout}/${file} "${line}\n")
  run(${GIT} -C ${checkout} init -q)
  run(${GIT} -C ${checkout} add .)
  version_mentions(found ${checkout} ${new})
  if(expected STREQUAL "found" AND NOT found MATCHES "^${file}:[0-9]+:[^\n]*$")
    fail("case ${number}: the check should find the line of ${file} alone, but found \"${found}\":\n${line}")
  elseif(expected STREQUAL "clean" AND found)
    fail("case ${number}: the check should find nothing, but found:\n${found}")
  endif()
  file(REMOVE_RECURSE ${checkout})
endwhile()
message(STATUS "the version check finds each of the ${number} cases as it should")
