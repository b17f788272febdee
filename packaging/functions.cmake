# SPDX-License-Identifier: MIT
# The functions that the build (the manual pages' date) and the test
# scripts share. None of them needs more than the variables it is given.

# fail(TEXT): removes the folders listed in `remove_on_failure` (a script's
# work or scratch folders) and stops the script with TEXT.
function(fail text)
  foreach(folder IN LISTS remove_on_failure)
    file(REMOVE_RECURSE ${folder})
  endforeach()
  message(FATAL_ERROR "${text}")
endfunction()

# commit_time(VARIABLE SOURCE_DIR GIT): the time, in seconds since 1970,
# that a release's files carry: SOURCE_DATE_EPOCH where it is set, or else
# the time of the commit checked out in SOURCE_DIR, or else, in a source
# release, the time its files were given (`git archive` gives each the
# commit's). So every build of one commit stamps the same time.
function(commit_time variable source_dir git)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
  else()
    set(epoch "")
    if(git AND EXISTS ${source_dir}/.git)
      execute_process(COMMAND ${git} -C ${source_dir} log -1 --format=%ct
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(NOT epoch MATCHES "^[0-9]+$")
      file(TIMESTAMP ${source_dir}/CMakeLists.txt epoch "%s" UTC)
    endif()
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    fail("no time for the release's files: SOURCE_DATE_EPOCH is \"${epoch}\"")
  endif()
  set(${variable} ${epoch} PARENT_SCOPE)
endfunction()

# skip_unless_git_checkout(SOURCE_DIR WHAT): at a test script's top level,
# ends the script as a skipped test unless SOURCE_DIR is a git checkout,
# from whose commit WHAT ("the source release", "the builds") is made.
macro(skip_unless_git_checkout source_dir what)
  if(NOT EXISTS ${source_dir}/.git)
    skipped("${what} is made from the commit checked out, and ${source_dir} is not a git checkout")
    return()
  endif()
endmacro()

# render_man_page(PAGE RESULT): renders the man page PAGE (gzip-compressed
# when its name ends in .gz, with GZIP) as man would, in a UTF-8 locale,
# its UTF-8 text read as such, with every groff warning (GROFF) turned on.
# RESULT gets the text; any warning or error fails. In a test script,
# each command dies with the script (`dies_with_the_script`).
function(render_man_page page result)
  set(render ${dies_with_the_script} ${CMAKE_COMMAND} -E env LANG=C.UTF-8 LC_ALL=C.UTF-8 ${GROFF} -k -man -ww -Tutf8)
  if(page MATCHES "\\.gz$")
    execute_process(COMMAND ${dies_with_the_script} ${GZIP} -dc ${page} COMMAND ${render}
      RESULTS_VARIABLE statuses OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  else()
    execute_process(COMMAND ${render} ${page}
      RESULTS_VARIABLE statuses OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  endif()
  string(REGEX REPLACE "[;0]" "" failed "${statuses}")
  if(NOT failed STREQUAL "" OR NOT warnings STREQUAL "")
    fail("${page} does not render cleanly (${statuses}):\n${warnings}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()
