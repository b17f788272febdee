# SPDX-License-Identifier: MIT
# write_rpm_spec(OUTPUT VERSION SUMMARY SOURCE_DIR): writes the RPM spec
# that the source release carries, OUTPUT, from procesori.spec.in, for the
# `dist` script: the version VERSION is the project's, the summary SUMMARY
# and the description upstream's (see description.cmake), and %changelog is
# the Debian changelog's, entry for entry, with the same versions and
# releases, dates and words, so that both packages tell the same history.
# The Debian changelog's newest upstream version must be the project's.
include(${CMAKE_CURRENT_LIST_DIR}/../description.cmake)
set(rpm_spec_template ${CMAKE_CURRENT_LIST_DIR}/procesori.spec.in)
function(write_rpm_spec output PROJECT_VERSION summary source_dir)
  file(STRINGS ${source_dir}/debian/changelog debian_changelog)
  set(PROCESORI_RPM_CHANGELOG "")
  set(newest_version "")
  foreach(line IN LISTS debian_changelog)
    if(line MATCHES "^procesori \\(([^)-]+)(-([^)]+))?\\)")
      # Debian's VERSION-REVISION is rpm's Version-Release.
      set(entry_version ${CMAKE_MATCH_1})
      set(entry_release 1)
      if(CMAKE_MATCH_3)
        set(entry_release ${CMAKE_MATCH_3})
      endif()
      if(NOT newest_version)
        set(newest_version ${entry_version})
      endif()
      set(entry_lines "")
    elseif(line MATCHES "^  \\* (.*)$")
      # A % in the words would start an rpm macro.
      string(REPLACE "%" "%%" CMAKE_MATCH_1 "${CMAKE_MATCH_1}")
      string(APPEND entry_lines "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(REPLACE "%" "%%" CMAKE_MATCH_1 "${CMAKE_MATCH_1}")
      string(APPEND entry_lines "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+)  ([A-Z][a-z][a-z]), ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9]+) ")
      # Debian's "Mon, 21 Dec 2026 00:00:00 +0000" is rpm's "Mon Dec 21 2026".
      set(day ${CMAKE_MATCH_3})
      if(day LESS 10)
        set(day "0${day}")
      endif()
      if(PROCESORI_RPM_CHANGELOG)
        string(APPEND PROCESORI_RPM_CHANGELOG "\n")
      endif()
      string(APPEND PROCESORI_RPM_CHANGELOG "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5} "
        "${CMAKE_MATCH_1} - ${entry_version}-${entry_release}\n${entry_lines}")
    endif()
  endforeach()
  if(NOT newest_version STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "debian/changelog's newest entry is for ${newest_version}, the project is ${PROJECT_VERSION}")
  endif()
  string(STRIP "${PROCESORI_RPM_CHANGELOG}" PROCESORI_RPM_CHANGELOG)
  # rpm wants its summary to start with a capital; Debian's starts lower case.
  string(SUBSTRING "${summary}" 0 1 first)
  string(SUBSTRING "${summary}" 1 -1 rest)
  string(TOUPPER "${first}" first)
  set(PROCESORI_RPM_SUMMARY "${first}${rest}")
  read_description(description ${source_dir})
  string(REPLACE "%" "%%" PROCESORI_RPM_DESCRIPTION "${description}")
  configure_file(${rpm_spec_template} ${output} @ONLY)
endfunction()
