# SPDX-License-Identifier: MIT
# The code's style and static analysis. With MODE format, fails on any C++
# file under SOURCE_DIR's src, tests and bench that clang-format would
# change; with MODE tidy, on any finding of clang-tidy in src (checks in
# .clang-tidy), compiled as BUILD_DIR's compile_commands.json says.
if(MODE STREQUAL "format")
  set(NAME clang-format-14)
  require_tool(CLANG_FORMAT ${NAME} ${NAME})
  set(TOOL ${CLANG_FORMAT})
else()
  set(NAME clang-tidy-14)
  require_tool(CLANG_TIDY ${NAME} ${NAME})
  set(TOOL ${CLANG_TIDY})
endif()
if(MODE STREQUAL "format")
  file(GLOB_RECURSE files ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/tests/*.cpp
    ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h)
  execute_process(COMMAND ${dies_with_the_script} ${TOOL} --dry-run --Werror ${files} RESULT_VARIABLE status ERROR_VARIABLE findings)
else()
  file(GLOB files ${SOURCE_DIR}/src/*.cpp)
  execute_process(COMMAND ${dies_with_the_script} ${TOOL} -p ${BUILD_DIR} --quiet ${files}
    RESULT_VARIABLE status OUTPUT_VARIABLE findings ERROR_VARIABLE errors)
  if(NOT status STREQUAL "0" AND findings STREQUAL "")
    set(findings "${errors}")
  endif()
endif()
list(LENGTH files count)
if(NOT status STREQUAL "0" OR NOT findings STREQUAL "")
  string(SUBSTRING "${findings}" 0 20000 findings)
  fail("${NAME} on ${count} files: status ${status}\n${findings}")
endif()
message(STATUS "${NAME}: nothing to report on ${count} files")
