# SPDX-License-Identifier: MIT
# Installs the build in BUILD_DIR into a fresh folder under SCRATCH, with
# `cmake --install` or, when PACKAGE is set, by building the Debian package
# and unpacking it. Then checks that the program, its man pages and its
# documents are where they belong and that the installed program runs
# SESSION.in to SESSION.out. With MAN given, `man` must show the Serbian page
# for -L sr and the English one otherwise; with LINTIAN given, lintian must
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
    share/doc/procesori/copyright share/doc/procesori/changelog.gz)
  if(NOT EXISTS ${prefix}/${installed})
    fail("not installed: ${installed}")
  endif()
endforeach()

run_session(PROGRAM ${prefix}/bin/procesori WRAPPER ${WRAPPER} INPUT ${SESSION}.in EXPECTED ${SESSION}.out
  WHO "the installed program")

if(MAN)
  foreach(language sr en)
    execute_process(
      COMMAND ${dies_with_the_script} ${CMAKE_COMMAND} -E env MANPATH=${prefix}/share/man MANWIDTH=80 LANG=C.UTF-8 LC_ALL=C.UTF-8
        ${MAN} -L ${language} -P cat procesori
      RESULT_VARIABLE status OUTPUT_VARIABLE page ERROR_VARIABLE errors)
    if(NOT status STREQUAL "0")
      fail("man -L ${language} procesori failed (${status}):\n${errors}")
    endif()
    set(${language}_page "${page}")
  endforeach()
  foreach(heading IME SINOPSIS OPIS "IZLAZNI STATUS" PRIMER "Unesite redni broj")
    if(NOT sr_page MATCHES "${heading}")
      fail("man -L sr procesori lacks \"${heading}\":\n${sr_page}")
    endif()
  endforeach()
  if(NOT sr_page MATCHES "Korisničke komande" OR sr_page MATCHES "EXIT STATUS")
    fail("man -L sr procesori is not the Serbian page:\n${sr_page}")
  endif()
  if(NOT en_page MATCHES "EXIT STATUS" OR en_page MATCHES "IZLAZNI STATUS")
    fail("man -L en procesori is not the English page:\n${en_page}")
  endif()
endif()
file(REMOVE_RECURSE ${SCRATCH})
