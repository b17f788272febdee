# SPDX-License-Identifier: MIT
# Read by CPack before it makes a package. The packages' members carry the
# time SOURCE_DATE_EPOCH gives; when it is not set, the time of the commit
# being built (from a git checkout), or else the time recorded for the
# sources (a tarball from `git archive` records the commit's), so that
# every build of one commit packs the same bytes.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch "")
  if(CPACK_PROCESORI_GIT AND EXISTS ${CPACK_PROCESORI_SOURCE_DIR}/.git)
    execute_process(COMMAND ${CPACK_PROCESORI_GIT} -C ${CPACK_PROCESORI_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    file(TIMESTAMP ${CPACK_PROCESORI_SOURCE_DIR}/CMakeLists.txt epoch "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
