# SPDX-License-Identifier: MIT
# Included by the test scripts: makes SCRATCH, the script's folder of its
# own, anew, and defines fail(TEXT), which removes the folder before
# failing with TEXT, so that nothing is left behind, pass or fail. A script
# that passes removes the folder itself at its end.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})

function(fail text)
  file(REMOVE_RECURSE ${SCRATCH})
  message(FATAL_ERROR "${text}")
endfunction()
