# SPDX-License-Identifier: MIT
# Copies the sessions' inputs into CORPUS as seeds and runs FUZZER on it
# for FUZZ_SECONDS. Any crash, sanitizer report, leak or broken invariant
# fails; the input that caused it is kept under ARTIFACTS, in the build tree.
file(MAKE_DIRECTORY ${CORPUS} ${ARTIFACTS})
file(GLOB seeds ${SEEDS}/*.in)
file(COPY ${seeds} DESTINATION ${CORPUS})
# Its report goes straight to the test's output, as it runs.
execute_process(
  COMMAND ${dies_with_the_script} ${FUZZER} -max_total_time=${FUZZ_SECONDS} -max_len=4096 -timeout=10
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix=${ARTIFACTS}/ ${CORPUS}
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  fail("fuzzer failed with status ${status}")
endif()
