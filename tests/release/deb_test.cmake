# SPDX-License-Identifier: MIT
# The Debian package, built as Debian builds it: sbuild builds the source
# package among the release files (RELEASE_FILES) in the clean bookworm
# chroot that install.debian_chroot made (CHROOT/bookworm.tar), in unshare
# mode, with the tests of the build; so a Build-Depends left out fails
# here. Then lintian, with --pedantic, must find no error and no warning
# in the .changes (source and binary packages) beyond the tags that the
# package overrides, each with its reason. The package's program, manual
# pages and documents are checked as install_test.cmake checks an
# installed tree.
include(${CMAKE_CURRENT_LIST_DIR}/debian_functions.cmake)
require_tool(SBUILD)
require_tool(LINTIAN)
require_tool(DPKG_DEB)
require_tool(MAN)
require_subordinate_ids()
require_chroot()
include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
require_release_file(dsc procesori_${VERSION}-1.dsc)

# sbuild runs the build's tests (those that the Build-Depends allow, as
# debian/rules says) with as many jobs as this run's tests at once, beside
# the tests of this run: one build more at once, for their time limits,
# which the build learns from its environment. sbuild passes on only the
# variables its configuration names. The chroot is bookworm's; the .changes
# names the changelog's distribution, as an upload would. HOME is the
# scratch folder's, so that the configuration is this one and no
# ~/.sbuildrc of the user's changes the build.
file(MAKE_DIRECTORY ${SCRATCH}/built ${SCRATCH}/home)
math(EXPR builds "${BUILDS_AT_ONCE} + 1")
file(WRITE ${SCRATCH}/home/.sbuildrc "$build_environment = { 'PROCESORI_BUILDS_AT_ONCE' => '${builds}' };\n1;\n")
run(${CMAKE_COMMAND} -E env HOME=${SCRATCH}/home
  ${SBUILD} --chroot-mode=unshare --chroot=${CHROOT}/bookworm.tar --dist=unstable --source --arch-any
    --no-run-lintian --no-run-piuparts --no-run-autopkgtest --no-apt-upgrade --no-apt-distupgrade
    --jobs=${TESTS_AT_ONCE} --build-dir=${SCRATCH}/built --nolog ${dsc})
message(STATUS "sbuild: built in a clean bookworm chroot")
file(GLOB changes ${SCRATCH}/built/procesori_*.changes)
file(GLOB deb ${SCRATCH}/built/procesori_*_amd64.deb)
if(NOT changes OR NOT deb)
  fail("sbuild made no .changes and .deb:\n${output}")
endif()

run(${LINTIAN} --pedantic --fail-on error,warning --display-level ">=pedantic" ${changes})
message(STATUS "lintian --pedantic on the .changes:\n${output}")

set(PACKAGE_FILE ${deb})
include(${CMAKE_CURRENT_LIST_DIR}/install_test.cmake)
