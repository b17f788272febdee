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
