# SPDX-License-Identifier: MIT
# Installs the build in BUILD_DIR into a fresh folder under SCRATCH, with
# `cmake --install` or, when PACKAGE is set, by building the Debian package
# and unpacking it. Then checks that the program and its man page are where
# they belong and that the installed program runs SESSION.in to SESSION.out.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${ARGV} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

if(PACKAGE)
  run(cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}/package)
  file(GLOB packages ${SCRATCH}/package/*.deb)
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one .deb, found: ${packages}")
  endif()
  run(dpkg-deb --field ${packages} Package Depends)
  message(STATUS "package fields:\n${output}")
  if(NOT output MATCHES "Package: procesori" OR NOT output MATCHES "libc6")
    message(FATAL_ERROR "unexpected package fields:\n${output}")
  endif()
  run(dpkg-deb -x ${packages} ${SCRATCH}/root)
  set(prefix ${SCRATCH}/root/usr)
else()
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/prefix)
  set(prefix ${SCRATCH}/prefix)
endif()

foreach(installed bin/procesori share/man/man1/procesori.1)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

execute_process(
  COMMAND ${prefix}/bin/procesori
  INPUT_FILE ${SESSION}.in
  OUTPUT_FILE ${SCRATCH}/session.actual
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "installed program exited with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SESSION}.out ${SCRATCH}/session.actual
  RESULT_VARIABLE differs)
if(differs)
  message(FATAL_ERROR "installed program's output differs from ${SESSION}.out")
endif()
