# SPDX-License-Identifier: MIT
# Run by CPack on the Debian package's files before it packs them: strips
# the program as Debian's own packaging does (debug information and the
# compiler's notes go; the build tree keeps its unstripped copy).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY})
execute_process(
  COMMAND ${CPACK_PROCESORI_STRIP} --remove-section=.comment --remove-section=.note ${root}/usr/bin/procesori
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "strip failed on ${root}/usr/bin/procesori (${status})")
endif()
