# SPDX-License-Identifier: MIT
# report_findings(TOOL FILES STATUS FINDINGS): the end of a lint test, which
# ran TOOL on FILES: fails, showing what TOOL found, unless it ended with
# status 0 and found nothing.
function(report_findings tool files status findings)
  list(LENGTH files count)
  if(NOT status STREQUAL "0" OR NOT findings STREQUAL "")
    string(SUBSTRING "${findings}" 0 20000 findings)
    fail("${tool} on ${count} files: status ${status}\n${findings}")
  endif()
  message(STATUS "${tool}: nothing to report on ${count} files")
endfunction()
