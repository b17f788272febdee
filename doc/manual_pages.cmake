# SPDX-License-Identifier: MIT
# The manual pages, configured from their sources in doc/ into
# BUILD/doc/, the same names under the build folder: each page's .TH line
# takes the version from project() (@PROJECT_VERSION@) and the month and
# year of the release's date (@PROCESORI_MONTH@ @PROCESORI_YEAR@), in the
# page's own language. So neither is written in a page by hand.
# PROCESORI_MANUAL_PAGES lists each configured page with the folder it is
# installed to, under the manual's root (man1, sr/man1, sr@latin/man1).
#
# The release's date is its commit's, the same in every build of it,
# whatever SOURCE_DATE_EPOCH a packager's build sets (makepkg sets the
# build's own time): in a source release, the time that `git archive`
# wrote into packaging/release_time.txt (export-subst, see .gitattributes);
# in a git checkout, the time of the commit checked out.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/release_time.txt release_time LIMIT_COUNT 1)
if(NOT release_time MATCHES "^[0-9]+$")
  set(release_time "")
  find_program(PROCESORI_GIT git)
  if(PROCESORI_GIT AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
    execute_process(COMMAND ${PROCESORI_GIT} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
      OUTPUT_VARIABLE release_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT release_time MATCHES "^[0-9]+$")
  message(FATAL_ERROR "the manual pages carry the release's date, and there is none here: "
    "packaging/release_time.txt is not filled in, as `git archive` fills it in a source release, "
    "and ${PROJECT_SOURCE_DIR} is not a git checkout that git can read")
endif()
# string(TIMESTAMP) formats SOURCE_DATE_EPOCH's time where it is set.
set(packager_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${release_time})
string(TIMESTAMP PROCESORI_YEAR "%Y" UTC)
string(TIMESTAMP month "%m" UTC)
if(packager_epoch STREQUAL "")
  unset(ENV{SOURCE_DATE_EPOCH})
else()
  set(ENV{SOURCE_DATE_EPOCH} ${packager_epoch})
endif()
math(EXPR month "${month} - 1")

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
unset(packager_epoch)
unset(release_time)
