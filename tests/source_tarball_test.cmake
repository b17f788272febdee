# SPDX-License-Identifier: MIT
# Makes the source release from the commit checked out in SOURCE_DIR, as the
# `dist` target does, unpacks it in SCRATCH and checks that it holds one top
# folder procesori-VERSION/ with no build tree in it; then configures and
# builds the README's program preset from it and runs SESSION.in to
# SESSION.out with the program built. SCRATCH is removed when the script
# ends, pass or fail.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/scratch_folder.cmake)
file(MAKE_DIRECTORY ${SCRATCH}/unpacked)

find_program(GIT git)
if(NOT GIT OR NOT EXISTS ${SOURCE_DIR}/.git)
  file(REMOVE_RECURSE ${SCRATCH})
  message("skipped: the source release is made from a git checkout, and ${SOURCE_DIR} is not one")
  return()
endif()
set(top procesori-${VERSION})
set(tarball ${SCRATCH}/${top}.tar.gz)
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} archive --format=tar.gz --prefix=${top}/ -o ${tarball} HEAD
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  fail("git archive failed (${status}):\n${output}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tzf ${tarball} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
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
    doc/procesori.1 doc/sr/procesori.1 packaging/debian/changelog)
  if(NOT listing MATCHES "${top}/${needed}\n")
    fail("the source release lacks ${needed}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E tar xzf ${tarball} WORKING_DIRECTORY ${SCRATCH}/unpacked
  RESULT_VARIABLE status)
set(source ${SCRATCH}/unpacked/${top})
foreach(command "--preset;program" "--build;--preset;program")
  execute_process(COMMAND ${CMAKE_COMMAND} ${command} WORKING_DIRECTORY ${source}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    fail("cmake ${command} failed in the unpacked source (${status}):\n${output}")
  endif()
endforeach()
execute_process(
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=${source}/build-program/procesori -DINPUT=${SESSION}.in
    -DEXPECTED=${SESSION}.out -DSCRATCH=${SCRATCH}/session -P ${CMAKE_CURRENT_LIST_DIR}/run_session.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  fail("the program built from the source release failed its session:\n${output}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
message(STATUS "${top}.tar.gz builds the program preset, which runs its session")
