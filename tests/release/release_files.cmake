# SPDX-License-Identifier: MIT
# What the tests of the release files share, included by each: the files
# come from RELEASE_FILES, where install.release_files, the fixture that
# every one of them requires, made them once for the run.

# require_release_file(VARIABLE NAME): at a script's top level, sets
# VARIABLE to the release file NAME in RELEASE_FILES, or ends the script as
# a skipped test where there is none: install.release_files made none,
# and says why.
macro(require_release_file variable name)
  set(${variable} ${RELEASE_FILES}/${name})
  if(NOT EXISTS ${${variable}})
    skipped("no ${name} in ${RELEASE_FILES}: install.release_files made none, and says why")
    return()
  endif()
endmacro()

# The tests that build the program again run their builds at a lower
# priority (NICE), beside the run's longest chain: the chroot that
# install.debian_chroot makes and the sbuild of install.deb that waits for
# it. So on few cores the chain keeps its pace, and the others fill the
# time it leaves; each takes as much time either way.
set(at_low_priority "")
if(NICE)
  set(at_low_priority ${NICE} -n 10)
endif()
