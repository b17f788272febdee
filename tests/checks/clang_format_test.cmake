# SPDX-License-Identifier: MIT
# The code's style: fails on any C++ file under SOURCE_DIR's src, tests and
# bench that clang-format would change.
require_tool(CLANG_FORMAT)
include(${CMAKE_CURRENT_LIST_DIR}/lint_findings.cmake)
file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h)
execute_process(COMMAND ${dies_with_the_script} ${CLANG_FORMAT} --dry-run --Werror ${files}
  RESULT_VARIABLE status ERROR_VARIABLE findings)
report_findings(clang-format "${files}" "${status}" "${findings}")
