# SPDX-License-Identifier: MIT
# The release files (the `dist` target) of the commit checked out in
# SOURCE_DIR, built twice: the first build is this one, whose files
# install.release_files made in RELEASE_FILES, without SOURCE_DATE_EPOCH,
# in UTC and the C locale, under the umask 022; the second, made here, is
# a clone in SCRATCH, with another path and build folder, under another
# umask, time zone and locale, with SOURCE_DATE_EPOCH set to the commit's
# time and 400 days later on the clock (faketime's). Every release file
# must come out byte for byte the same; where they differ, diffoscope
# shows how.
#
# The second build has this build's type and records its folders under
# the fixed names, as this build does; TOOLCHAIN, if given, is the
# toolchain file's path inside the source tree, for the Debian
# architecture DEBIAN_ARCH where that is given; with STATIC set, it is a
# static build, whose release file is the download for Linux.
require_tool(GIT SH FAKETIME DIFFOSCOPE)
if(STATIC)
  require_tool(TAR GZIP)
elseif(NOT WINDOWS AND NOT WASI)
  # The Debian package is built from its source package.
  require_tool(DPKG_SOURCE DH)
endif()
skip_unless_git_checkout(${SOURCE_DIR} "the release files")
commit_time(epoch ${SOURCE_DIR} ${GIT})

include(${CMAKE_CURRENT_LIST_DIR}/release_files.cmake)
if(WINDOWS)
  require_release_file(first_zip procesori-${VERSION}-win64.zip)
elseif(STATIC)
  require_release_file(first_archive ${STATIC_PACKAGE}.tar.gz)
elseif(WASI)
  require_release_file(first_zip procesori-${VERSION}-web.zip)
else()
  require_release_file(first_tarball procesori-${VERSION}.tar.gz)
endif()

set(source ${SCRATCH}/second/elsewhere/procesori-src)
set(second_build ${SCRATCH}/second/elsewhere/out)
run(${GIT} clone --quiet ${SOURCE_DIR} ${source})
set(toolchain "")
if(TOOLCHAIN)
  set(toolchain -DCMAKE_TOOLCHAIN_FILE=${source}/${TOOLCHAIN})
endif()
if(DEBIAN_ARCH)
  list(APPEND toolchain -DPROCESORI_DEBIAN_ARCH=${DEBIAN_ARCH})
endif()
if(STATIC)
  list(APPEND toolchain -DPROCESORI_STATIC=ON)
endif()
under_umask(in_its_circumstances 077)
set(in_its_circumstances ${ENV_COMMAND} SOURCE_DATE_EPOCH=${epoch} TZ=Pacific/Chatham LC_ALL=C.UTF-8
  LANG=sr_RS.UTF-8@latin ${FAKETIME} -f +400d ${in_its_circumstances})
run(${in_its_circumstances} ${CMAKE_COMMAND} -S ${source} -B ${second_build} ${toolchain}
  -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DBUILD_TESTING=OFF -DPROCESORI_FIXED_PATHS=ON)
run(${in_its_circumstances} ${CMAKE_COMMAND} --build ${second_build} --target dist -j ${TESTS_AT_ONCE})

set(first_build_dist ${RELEASE_FILES})
file(GLOB first_files RELATIVE ${first_build_dist} ${first_build_dist}/*)
file(GLOB second_files RELATIVE ${second_build}/dist ${second_build}/dist/*)
if(NOT first_files STREQUAL second_files OR NOT first_files)
  fail("the builds made different release files:\n  ${first_files}\n  ${second_files}")
endif()
set(differing "")
set(report "")
foreach(release IN LISTS first_files)
  file(SHA256 ${first_build_dist}/${release} first_sum)
  file(SHA256 ${second_build}/dist/${release} second_sum)
  message(STATUS "${first_sum}  ${release}")
  if(NOT first_sum STREQUAL second_sum)
    list(APPEND differing ${release})
    execute_process(
      COMMAND ${dies_with_the_script} ${DIFFOSCOPE} --text - --max-text-report-size 65536 --no-progress
        ${first_build_dist}/${release} ${second_build}/dist/${release}
      OUTPUT_VARIABLE difference ERROR_VARIABLE difference)
    string(SUBSTRING "${difference}" 0 20000 difference)
    string(APPEND report "\n${release}:\n${difference}")
  endif()
endforeach()
if(differing)
  fail("not the same bytes from both builds: ${differing}${report}")
endif()
message(STATUS "both builds made the same bytes: ${first_files}")
