# SPDX-License-Identifier: MIT
# Included by the test scripts: makes SCRATCH, the script's folder of its
# own, anew, and defines fail(TEXT), which removes the folder before
# failing with TEXT, so that nothing is left behind, pass or fail. A script
# that passes removes the folder itself at its end. The tools the script
# runs keep their temporary files there too: lintian, for one, leaves a
# file behind in the temporary folder on every run.
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/tmp)
set(ENV{TMPDIR} ${SCRATCH}/tmp)

function(fail text)
  file(REMOVE_RECURSE ${SCRATCH})
  message(FATAL_ERROR "${text}")
endfunction()
