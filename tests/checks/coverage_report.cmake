# SPDX-License-Identifier: MIT
# gcovr's line and branch coverage of SOURCE_DIR/src, written to
# BUILD_DIR/coverage.txt and shown; fails unless every line and branch is
# reached or excluded in place. Branches that only the compiler's exception
# handling or dead code make are not counted.
require_tool(GCOVR)
# The counters are looked for in BUILD_DIR alone: gcovr would otherwise
# search all of SOURCE_DIR, the other builds' folders too, where a wine
# prefix links to the root of the file system.
set(common ${GCOVR} --root ${SOURCE_DIR} --object-directory ${BUILD_DIR} --filter ${SOURCE_DIR}/src/
  --exclude-throw-branches --exclude-unreachable-branches)
set(report "")
foreach(kind lines branches)
  set(flag "")
  if(kind STREQUAL "branches")
    set(flag --branches)
  endif()
  execute_process(COMMAND ${dies_with_the_script} ${common} ${flag} --fail-under-line 100 --fail-under-branch 100 ${BUILD_DIR}
    RESULT_VARIABLE status OUTPUT_VARIABLE table ERROR_VARIABLE errors)
  string(APPEND report "${table}")
  if(NOT status STREQUAL "0")
    set(failed "${status} ${errors}")
  endif()
endforeach()
file(WRITE ${BUILD_DIR}/coverage.txt "${report}")
message("${report}")
if(failed)
  fail("coverage of src/ is not complete (gcovr: ${failed}); see the tables above")
endif()
