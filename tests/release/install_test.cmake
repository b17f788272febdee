# SPDX-License-Identifier: MIT
# Installs the build in BUILD_DIR into a fresh folder under SCRATCH with
# `cmake --install` or, when PACKAGE_FILE is set (by deb_test.cmake, which
# builds the Debian package and includes this script), unpacks that
# package there. Then checks that the files installed are exactly the
# program and its man pages, which are upstream's own, and, in the Debian
# package, the documents its recipe adds: the copyright file, Debian's
# changelog and lintian's overrides; and that the installed program runs
# SESSION_INPUT to SESSION_EXPECTED, as this build runs its programs. The
# program is bin/PROGRAM_FILE (procesori unless given: procesori.wasm for
# WASI). `man` must
# find, from the installed tree alone, the Cyrillic Serbian page for -L sr,
# the Latin one for -L sr@latin and the English one for -L en.
require_tool(MAN)
if(NOT PROGRAM_FILE)
  set(PROGRAM_FILE procesori)
endif()
set(expected bin/${PROGRAM_FILE} share/man/man1/procesori.1.gz share/man/sr/man1/procesori.1.gz
  share/man/sr@latin/man1/procesori.1.gz)
if(PACKAGE_FILE)
  require_tool(DPKG_DEB)
  run(${DPKG_DEB} --field ${PACKAGE_FILE} Package Depends)
  message(STATUS "package fields:\n${output}")
  if(NOT output MATCHES "Package: procesori" OR NOT output MATCHES "libc6")
    fail("unexpected package fields:\n${output}")
  endif()
  run(${DPKG_DEB} -x ${PACKAGE_FILE} ${SCRATCH}/root)
  set(prefix ${SCRATCH}/root/usr)
  list(APPEND expected share/doc/procesori/copyright share/doc/procesori/changelog.Debian.gz
    share/lintian/overrides/procesori)
else()
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/prefix)
  set(prefix ${SCRATCH}/prefix)
endif()
file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  fail("installed\n  ${installed}\ninstead of\n  ${expected}")
endif()

run_session(PROGRAM ${prefix}/bin/${PROGRAM_FILE} WRAPPER ${EMULATOR} INPUT ${SESSION_INPUT} EXPECTED ${SESSION_EXPECTED}
  SECONDS ${SESSION_SECONDS} WHO "the installed program")

# man falls back to the English page when it finds none for the language
# asked for, so each page is told apart by its own headings and title: a
# row for each text that the page for LANGUAGE has, or lacks (another
# page's headings). The program's own texts are quoted in ASCII Latin in
# every page.
set(page_texts
  sr has "Корисничке команде"  sr has ИМЕ  sr has СИНОПСИС  sr has ОПИС  sr has "ИЗЛАЗНИ СТАТУС"
  sr has ПРИМЕР  sr has "Unesite redni broj"
  sr lacks "Korisničke komande"  sr lacks "IZLAZNI STATUS"  sr lacks "EXIT STATUS"
  sr@latin has "Korisničke komande"  sr@latin has IME  sr@latin has SINOPSIS  sr@latin has OPIS
  sr@latin has "IZLAZNI STATUS"  sr@latin has PRIMER  sr@latin has "Unesite redni broj"
  sr@latin lacks "Корисничке команде"  sr@latin lacks "ИЗЛАЗНИ СТАТУС"  sr@latin lacks "EXIT STATUS"
  en has "User Commands"  en has NAME  en has SYNOPSIS  en has "EXIT STATUS"  en has EXAMPLE
  en has "Unesite redni broj"
  en lacks "IZLAZNI STATUS"  en lacks "ИЗЛАЗНИ СТАТУС")
set(shown "")
while(page_texts)
  list(POP_FRONT page_texts language presence text)
  if(NOT language STREQUAL shown)
    # MANPATH alone names where man searches: the installed tree, never the
    # system's manuals. (man's -M would do so too, but then looks in no
    # language's folder.)
    execute_process(
      COMMAND ${dies_with_the_script} ${CMAKE_COMMAND} -E env MANPATH=${prefix}/share/man MANWIDTH=80 LANG=C.UTF-8 LC_ALL=C.UTF-8
        ${MAN} -L ${language} -P cat procesori
      RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE errors)
    if(NOT status STREQUAL "0" OR NOT errors STREQUAL "")
      fail("man -L ${language} procesori failed (${status}):\n${errors}")
    endif()
    set(shown ${language})
  endif()
  if(presence STREQUAL "has" AND NOT page MATCHES "${text}")
    fail("man -L ${language} procesori lacks \"${text}\", so it is not its page:\n${page}")
  elseif(presence STREQUAL "lacks" AND page MATCHES "${text}")
    fail("man -L ${language} procesori shows \"${text}\", another language's page:\n${page}")
  endif()
endwhile()
message(STATUS "man -L sr, -L sr@latin and -L en procesori: each language its own page")
