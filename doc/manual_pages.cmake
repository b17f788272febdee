# SPDX-License-Identifier: MIT
# The manual pages, configured from their sources in doc/ into
# BUILD/doc/, the same names under the build folder: each page's .TH line
# takes the version from project() (@PROJECT_VERSION@) and the month and
# year from the newest entry of debian/changelog, the release's date
# (@PROCESORI_MONTH@ @PROCESORI_YEAR@), in the page's own language. So
# neither is written in a page by hand. PROCESORI_MANUAL_PAGES lists each
# configured page with the folder it is installed to, under the manual's
# root (man1, sr/man1, sr@latin/man1).
file(STRINGS ${PROJECT_SOURCE_DIR}/debian/changelog trailers REGEX "^ -- ")
list(GET trailers 0 newest)
if(NOT newest MATCHES "  [A-Z][a-z][a-z], [0-9][0-9]? ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "debian/changelog's newest entry has no date as Debian writes it: \"${newest}\"")
endif()
set(PROCESORI_YEAR ${CMAKE_MATCH_2})
set(abbreviations Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND abbreviations ${CMAKE_MATCH_1} month)
if(month EQUAL -1)
  message(FATAL_ERROR "debian/changelog's newest entry has no month as Debian writes it: \"${newest}\"")
endif()

# Each page: its source, the folder it is installed to, and the months in
# its language, a space between them.
set(pages
  doc/procesori.1 man1
    "January February March April May June July August September October November December"
  doc/sr/procesori.1 sr/man1
    "јануар фебруар март април мај јун јул август септембар октобар новембар децембар"
  doc/sr@latin/procesori.1 sr@latin/man1
    "januar februar mart april maj jun jul avgust septembar oktobar novembar decembar")
set(PROCESORI_MANUAL_PAGES "")
while(pages)
  list(POP_FRONT pages page folder)
  list(POP_FRONT pages months)
  string(REPLACE " " ";" months "${months}")
  list(GET months ${month} PROCESORI_MONTH)
  configure_file(${page} ${PROJECT_BINARY_DIR}/${page} @ONLY)
  list(APPEND PROCESORI_MANUAL_PAGES ${PROJECT_BINARY_DIR}/${page} ${folder})
endwhile()
unset(PROCESORI_MONTH)
unset(month)
unset(months)
unset(abbreviations)
unset(newest)
unset(trailers)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog)
