# SPDX-License-Identifier: MIT
# Builds the release files (the `dist` target) of the commit checked out in
# SOURCE_DIR twice, from two clones in SCRATCH that differ in their path and
# their build folder's, with a different umask, time zone and locale, the
# second with SOURCE_DATE_EPOCH set to the commit's time and the first
# without it, and the second 400 days later on the clock (faketime's).
# Every release file must come out byte for byte the same; where they
# differ, diffoscope shows how.
#
# The builds have this build's type; TOOLCHAIN, if given, is the toolchain
# file's path inside the source tree, for the Debian architecture
# DEBIAN_ARCH where that is given; with STATIC set, they are static builds,
# whose release file is the download for Linux.
require_tool(GIT SH FAKETIME DIFFOSCOPE)
if(STATIC)
  require_tool(TAR GZIP)
elseif(NOT WINDOWS AND NOT WASI)
  # The Debian package is built from its source package.
  require_tool(DPKG_SOURCE DH)
endif()
skip_unless_git_checkout(${SOURCE_DIR} "the release files")
commit_time(epoch ${SOURCE_DIR} ${GIT})

# build(NAME SOURCE BUILD UMASK ENVIRONMENT...)
function(build name source binary mask)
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
  message(STATUS "the ${name} build")
  under_umask(in_its_circumstances ${mask})
  set(in_its_circumstances ${ENV_COMMAND} ${ARGN} ${in_its_circumstances})
  run(${in_its_circumstances} ${CMAKE_COMMAND} -S ${source} -B ${binary} ${toolchain}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DBUILD_TESTING=OFF -DPROCESORI_BENCH=OFF)
  run(${in_its_circumstances} ${CMAKE_COMMAND} --build ${binary} --target dist -j ${TESTS_AT_ONCE})
endfunction()

set(first_build ${SCRATCH}/first/procesori/build)
set(second_build ${SCRATCH}/second/elsewhere/out)
build(first ${SCRATCH}/first/procesori ${first_build} 022
  -u SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C LANG=C)
build(second ${SCRATCH}/second/elsewhere/procesori-src ${second_build} 077
  SOURCE_DATE_EPOCH=${epoch} TZ=Pacific/Chatham LC_ALL=C.UTF-8 LANG=sr_RS.UTF-8@latin ${FAKETIME} -f +400d)

file(GLOB first_files RELATIVE ${first_build}/dist ${first_build}/dist/*)
file(GLOB second_files RELATIVE ${second_build}/dist ${second_build}/dist/*)
if(NOT first_files STREQUAL second_files OR NOT first_files)
  fail("the builds made different release files:\n  ${first_files}\n  ${second_files}")
endif()
set(differing "")
set(report "")
foreach(release IN LISTS first_files)
  file(SHA256 ${first_build}/dist/${release} first_sum)
  file(SHA256 ${second_build}/dist/${release} second_sum)
  message(STATUS "${first_sum}  ${release}")
  if(NOT first_sum STREQUAL second_sum)
    list(APPEND differing ${release})
    execute_process(
      COMMAND ${dies_with_the_script} ${DIFFOSCOPE} --text - --max-text-report-size 65536 --no-progress
        ${first_build}/dist/${release} ${second_build}/dist/${release}
      OUTPUT_VARIABLE difference ERROR_VARIABLE difference)
    string(SUBSTRING "${difference}" 0 20000 difference)
    string(APPEND report "\n${release}:\n${difference}")
  endif()
endforeach()
if(differing)
  fail("not the same bytes from both builds: ${differing}${report}")
endif()
message(STATUS "both builds made the same bytes: ${first_files}")
