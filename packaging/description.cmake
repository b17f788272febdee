# SPDX-License-Identifier: MIT
# The package's description, stated upstream: its summary is project()'s
# DESCRIPTION, which the build passes on, and its text, in paragraphs of
# lines, is description.txt beside this file. The RPM spec and the PKGBUILD
# take both from here; debian/control states its own copy, as dpkg reads
# the file as it is, and a test checks that the two agree.

# read_description(VARIABLE SOURCE_DIR): the text, its lines joined by
# newlines, a paragraph's end an empty line, without white space at its
# ends.
function(read_description variable source_dir)
  file(READ ${source_dir}/packaging/description.txt text)
  string(STRIP "${text}" text)
  if(text STREQUAL "")
    message(FATAL_ERROR "${source_dir}/packaging/description.txt holds no text")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# debian_description(SUMMARY TEXT CONTROL): the Description field of the
# binary package in the debian/control file CONTROL, its summary and its
# text as read_description() gives it (a line " ." is an empty line).
function(debian_description summary_variable text_variable control)
  file(STRINGS ${control} control_lines)
  set(summary "")
  set(text "")
  set(in_description OFF)
  foreach(line IN LISTS control_lines)
    if(line MATCHES "^Description: (.+)$")
      set(summary "${CMAKE_MATCH_1}")
      set(in_description ON)
    elseif(in_description AND line MATCHES "^ \\.$")
      string(APPEND text "\n")
    elseif(in_description AND line MATCHES "^ (.*)$")
      string(APPEND text "${CMAKE_MATCH_1}\n")
    else()
      set(in_description OFF)
    endif()
  endforeach()
  string(STRIP "${text}" text)
  set(${summary_variable} "${summary}" PARENT_SCOPE)
  set(${text_variable} "${text}" PARENT_SCOPE)
endfunction()
