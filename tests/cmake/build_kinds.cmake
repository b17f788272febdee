# SPDX-License-Identifier: MIT
# The kinds of build, each named once, and the emulator that runs a
# cross build's programs.
# Included by tests/CMakeLists.txt, in its scope.

# build_kind(KIND CONDITION...): KIND_build is ON where CONDITION holds.
set(kinds "")
macro(build_kind kind)
  set(${kind}_build OFF)
  if(${ARGN})
    set(${kind}_build ON)
    list(APPEND kinds ${kind})
  endif()
endmacro()
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles("#include <version>\n#ifndef _LIBCPP_VERSION\n#error not libc++\n#endif\nint main() {}"
  standard_library_is_libcxx)
# For Windows, cross-compiled with mingw-w64, its programs run under wine.
build_kind(windows WIN32)
# For WebAssembly, its programs run under node's WASI.
build_kind(wasi WASI)
# For another Debian architecture, its programs run under qemu's user mode.
build_kind(emulated CMAKE_CROSSCOMPILING AND NOT WIN32 AND NOT WASI)
# For this machine, its programs run as they are.
build_kind(native NOT CMAKE_CROSSCOMPILING)
build_kind(sanitizer PROCESORI_SANITIZE)
build_kind(libcxx standard_library_is_libcxx)
build_kind(coverage PROCESORI_COVERAGE)
# The static Linux download, built for this machine or for arm64 (under qemu).
build_kind(static PROCESORI_STATIC)
# The native build as it ships, which the lint tools analyse and which
# makes the releases, as the Windows, WASI and static builds do their
# own.
build_kind(plain native_build AND NOT sanitizer_build AND NOT libcxx_build AND NOT coverage_build
  AND NOT static_build)
build_kind(release plain_build OR windows_build OR wasi_build OR static_build)
message(STATUS "tests for a build that is: ${kinds}")

# A cross build runs its programs through an emulator: qemu, wine, or node.
set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
if(emulated_build AND NOT emulator)
  message(FATAL_ERROR "the tests of a cross build run under qemu's user mode (Debian package qemu-user-static)")
endif()
if(windows_build AND NOT emulator)
  message(FATAL_ERROR "the Windows tests run under wine (Debian package wine64)")
endif()
if(wasi_build AND NOT emulator)
  message(FATAL_ERROR "the WASI tests run under node's WASI (Debian package nodejs)")
endif()
