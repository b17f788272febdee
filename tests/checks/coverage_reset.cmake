# SPDX-License-Identifier: MIT
# Removes the coverage counters under BUILD_DIR, so that a run counts only
# itself.
file(GLOB_RECURSE counters ${BUILD_DIR}/*.gcda)
if(counters)
  file(REMOVE ${counters})
endif()
