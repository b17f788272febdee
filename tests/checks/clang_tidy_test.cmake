# SPDX-License-Identifier: MIT
# The code's static analysis: fails on any finding of clang-tidy in
# SOURCE_DIR's src (checks in .clang-tidy), compiled as BUILD_DIR's
# compile_commands.json says.
require_tool(CLANG_TIDY)
include(${CMAKE_CURRENT_LIST_DIR}/lint_findings.cmake)
file(GLOB files ${SOURCE_DIR}/src/*.cpp)
execute_process(COMMAND ${dies_with_the_script} ${CLANG_TIDY} -p ${BUILD_DIR} --quiet ${files}
  RESULT_VARIABLE status OUTPUT_VARIABLE findings ERROR_VARIABLE errors)
if(NOT status STREQUAL "0" AND findings STREQUAL "")
  set(findings "${errors}")
endif()
report_findings(clang-tidy "${files}" "${status}" "${findings}")
