# SPDX-License-Identifier: MIT
# Copies the sessions' inputs into CORPUS as seeds and runs FUZZER on it
# for SECONDS. Any crash, sanitizer report, leak or broken invariant fails;
# the input that caused it is kept under ARTIFACTS, in the build tree.
file(MAKE_DIRECTORY ${CORPUS} ${ARTIFACTS})
file(GLOB seeds ${SEEDS}/*.in)
file(COPY ${seeds} DESTINATION ${CORPUS})
execute_process(
  COMMAND ${FUZZER} -max_total_time=${SECONDS} -max_len=4096 -timeout=10 -rss_limit_mb=2048
    -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/ ${CORPUS}
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "fuzzer failed with status ${status}")
endif()
