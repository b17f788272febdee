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
