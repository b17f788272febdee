# SPDX-License-Identifier: MIT
# Installs the build in BUILD_DIR into a fresh folder under SCRATCH, with
# `cmake --install` or, when PACKAGE is set, by building the Debian package
# and unpacking it. Then checks that the program, its man pages and its
# documents are where they belong and that the installed program runs
# SESSION.in to SESSION.out. With MAN given, `man` must find, from the
# installed tree alone, the Cyrillic Serbian page for -L sr, the Latin one
# for -L sr@latin and the English one for -L en; with LINTIAN given, lintian must
# find neither error nor warning in the package. The installed program runs
# behind WRAPPER, the command that runs this build's programs, if any.
# SCRATCH is removed when the script ends, pass or fail.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/helpers.cmake)

if(PACKAGE)
  run(cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${SCRATCH}/package)
  file(GLOB packages ${SCRATCH}/package/*.deb)
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    fail("expected one .deb, found: ${packages}")
  endif()
  run(dpkg-deb --field ${packages} Package Depends)
  message(STATUS "package fields:\n${output}")
  if(NOT output MATCHES "Package: procesori" OR NOT output MATCHES "libc6")
    fail("unexpected package fields:\n${output}")
  endif()
  if(LINTIAN)
    run(${LINTIAN} --info --pedantic --fail-on error,warning ${packages})
    message(STATUS "lintian:\n${output}")
  endif()
  run(dpkg-deb -x ${packages} ${SCRATCH}/root)
  set(prefix ${SCRATCH}/root/usr)
else()
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${SCRATCH}/prefix)
  set(prefix ${SCRATCH}/prefix)
endif()

foreach(installed bin/procesori share/man/man1/procesori.1.gz share/man/sr/man1/procesori.1.gz
    share/man/sr@latin/man1/procesori.1.gz share/doc/procesori/copyright share/doc/procesori/changelog.gz)
  if(NOT EXISTS ${prefix}/${installed})
    fail("not installed: ${installed}")
  endif()
endforeach()

run_session(PROGRAM ${prefix}/bin/procesori WRAPPER ${WRAPPER} INPUT ${SESSION}.in EXPECTED ${SESSION}.out
  WHO "the installed program")

if(MAN)
  # man falls back to the English page when it finds none for the language
  # asked for, so each page is told apart by its own headings and title:
  # LANGUAGE, then what its page must hold, then what it must not (another
  # page's headings), each a list separated by "|". The program's own texts
  # are quoted in ASCII Latin in every page.
  set(pages
    "sr" "Корисничке команде|ИМЕ|СИНОПСИС|ОПИС|ИЗЛАЗНИ СТАТУС|ПРИМЕР|Unesite redni broj"
      "Korisničke komande|IZLAZNI STATUS|EXIT STATUS"
    "sr@latin" "Korisničke komande|IME|SINOPSIS|OPIS|IZLAZNI STATUS|PRIMER|Unesite redni broj"
      "Корисничке команде|ИЗЛАЗНИ СТАТУС|EXIT STATUS"
    "en" "User Commands|NAME|SYNOPSIS|EXIT STATUS|EXAMPLE|Unesite redni broj"
      "IZLAZNI STATUS|ИЗЛАЗНИ СТАТУС")
  while(pages)
    list(POP_FRONT pages language wanted unwanted)
    string(REPLACE "|" ";" wanted "${wanted}")
    string(REPLACE "|" ";" unwanted "${unwanted}")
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
    foreach(text IN LISTS wanted)
      if(NOT page MATCHES "${text}")
        fail("man -L ${language} procesori lacks \"${text}\", so it is not its page:\n${page}")
      endif()
    endforeach()
    foreach(text IN LISTS unwanted)
      if(page MATCHES "${text}")
        fail("man -L ${language} procesori shows \"${text}\", another language's page:\n${page}")
      endif()
    endforeach()
    message(STATUS "man -L ${language} procesori: its own page")
  endwhile()
endif()
file(REMOVE_RECURSE ${SCRATCH})
