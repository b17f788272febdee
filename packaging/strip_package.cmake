# SPDX-License-Identifier: MIT
# Run by CPack on the zip's files before it packs them: strips the program
# as Debian's own packaging does (debug information and the compiler's
# notes go); the build tree keeps its unstripped copy.
file(GLOB_RECURSE program ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/procesori.exe)
# strip writes a time stamp into a Windows program's header, the time
# SOURCE_DATE_EPOCH gives when it is set; 0 means none, as the linker left
# it.
set(environment ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0)
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "no program to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
execute_process(
  COMMAND ${environment} ${CPACK_PROCESORI_STRIP} --remove-section=.comment --remove-section=.note ${program}
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "strip failed on ${program} (${status})")
endif()
