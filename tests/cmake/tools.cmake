# SPDX-License-Identifier: MIT
# The tools the tests run, each found once with its Debian package, for
# the tests' commands and the C++ tests' configuration.
# Included by tests/CMakeLists.txt, in its scope.

# Each found once, here, with the Debian package that brings it. The tests'
# commands take them from this table as VARIABLE, and the C++ tests'
# configuration (test_config.h) as a test_config::Tool named like VARIABLE
# in camel case. A missing tool is empty in both, and VARIABLE_MISSING
# (`missing` in C++) says what to install; a test that needs it is
# skipped, saying so (NEEDS of declare_test(), and launch::missing() in
# C++).
set(test_tools
  # VARIABLE   program          Debian package
  SETPRIV      setpriv          util-linux
  PRLIMIT      prlimit          util-linux
  UNSHARE      unshare          util-linux
  ENV_COMMAND  env              coreutils
  NICE         nice             coreutils
  YES          yes              coreutils
  HEAD         head             coreutils
  SH           sh               dash
  PYTHON       python3          python3
  GIT          git              git
  GZIP         gzip             gzip
  GROFF        groff            groff-base
  MAN          man              man-db
  GNU_TIME     time             time
  VALGRIND     valgrind         valgrind
  DPKG_DEB     dpkg-deb         dpkg
  LINTIAN      lintian          lintian
  FAKETIME     faketime         faketime
  DIFFOSCOPE   diffoscope       diffoscope-minimal
  GCOVR        gcovr            gcovr
  CLANG_FORMAT clang-format-14  clang-format-14
  CLANG_TIDY   clang-tidy-14    clang-tidy-14
  RPMBUILD     rpmbuild         rpm
  RPM          rpm              rpm
  RPM2CPIO     rpm2cpio         rpm
  RPMLINT      rpmlint          rpmlint
  CPIO         cpio             cpio
  WINESERVER   wineserver       wine
  FIND_DEBUGINFO find-debuginfo debugedit
  EU_STRIP     eu-strip         elfutils
  MMDEBSTRAP   mmdebstrap       mmdebstrap
  SBUILD       sbuild           sbuild
  AUTOPKGTEST  autopkgtest      autopkgtest
  DPKG_SOURCE  dpkg-source      dpkg-dev
  DH           dh               debhelper
  MAKEPKG      makepkg          makepkg
  PACMAN       pacman           pacman-package-manager
  BSDTAR       bsdtar           libarchive-tools
  FAKEROOT     fakeroot         fakeroot
  TAR          tar              tar
  READELF      readelf          binutils
  OBJDUMP      x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64
  CHROMIUM     chromium         chromium
  CHROMEDRIVER chromedriver     chromium-driver
  FIREFOX      firefox-esr      firefox-esr
  TMUX         tmux             tmux
  STRACE       strace           strace)
set(tools_for_cpp "")
while(test_tools)
  list(POP_FRONT test_tools variable program package)
  # Where Debian's package puts it, ahead of any other of that name on the
  # PATH (a Python of one's own, without Debian's modules).
  find_program(${variable} ${program} HINTS /usr/bin)
  # Compared as text: if() would take YES, a variable's name, for true.
  if("${${variable}}" MATCHES "-NOTFOUND$")
    set(${variable} "")
  endif()
  set(${variable}_MISSING "${program} is not installed (Debian package ${package})")
  string(TOLOWER ${variable} words)
  string(REGEX REPLACE "_([a-z])" ";\\1" words ${words})
  list(POP_FRONT words name)
  foreach(word IN LISTS words)
    string(SUBSTRING ${word} 0 1 initial)
    string(TOUPPER ${initial} initial)
    string(SUBSTRING ${word} 1 -1 rest)
    string(APPEND name ${initial}${rest})
  endforeach()
  string(APPEND tools_for_cpp "inline constexpr Tool ${name} = {\"${${variable}}\", \"${${variable}_MISSING}\"};\n")
endwhile()
# The Python tests start their programs through setpriv, whose
# parent-death signal stops them with the test, and the C++ tests their
# limited ones under prlimit.
foreach(needed SETPRIV PRLIMIT)
  if("${${needed}}" STREQUAL "")
    message(FATAL_ERROR "the tests need ${${needed}_MISSING}")
  endif()
endforeach()

# cpp_words(VARIABLE LIST): LIST's words as the elements of a C++ array of
# strings, in VARIABLE, and their count in VARIABLE_COUNT.
function(cpp_words variable)
  list(LENGTH ARGN count)
  list(TRANSFORM ARGN PREPEND "\"")
  list(TRANSFORM ARGN APPEND "\"")
  list(JOIN ARGN ", " words)
  set(${variable} "${words}" PARENT_SCOPE)
  set(${variable}_COUNT ${count} PARENT_SCOPE)
endfunction()
