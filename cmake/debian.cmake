# SPDX-License-Identifier: MIT
# Cross build for one of Debian's architectures with Debian's own cross
# compiler (package g++-TRIPLET). PROCESORI_DEBIAN_ARCH names the
# architecture as Debian does (the presets set it to their own name); CPack
# labels the package with it. Built programs run under qemu's user mode
# (package qemu-user-static), which finds the target's loader and libraries
# in the cross compiler's own root, /usr/TRIPLET.

# Each architecture built here: Debian's name, CMAKE_SYSTEM_PROCESSOR, and
# qemu's user-mode emulator for it. What the platform is, is said once, in
# its preset's displayName in CMakePresets.json.
set(procesori_debian_architectures
  # Debian's release architectures
  i386      i686      qemu-i386-static
  arm64     aarch64   qemu-aarch64-static
  armhf     armv7l    qemu-arm-static
  ppc64el   ppc64le   qemu-ppc64le-static
  s390x     s390x     qemu-s390x-static
  riscv64   riscv64   qemu-riscv64-static
  armel     arm       qemu-arm-static
  mipsel    mipsel    qemu-mipsel-static
  mips64el  mips64el  qemu-mips64el-static
  # Debian's ports, which its cross compilers reach too
  m68k      m68k      qemu-m68k-static
  powerpc   ppc       qemu-ppc-static
  ppc64     ppc64     qemu-ppc64-static
  sparc64   sparc64   qemu-sparc64-static
  hppa      parisc    qemu-hppa-static
  alpha     alpha     qemu-alpha-static
)

# try_compile's projects read this file again, and see only the cache
# entries named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PROCESORI_DEBIAN_ARCH)

# A function, so that the table's walk, which takes its rows off a copy of
# the table, leaves no variable behind but the ones it sets.
function(procesori_take_debian_architecture)
  set(known "")
  set(rows ${procesori_debian_architectures})
  while(rows)
    list(POP_FRONT rows arch processor emulator)
    if(arch STREQUAL "${PROCESORI_DEBIAN_ARCH}")
      set(CMAKE_SYSTEM_PROCESSOR ${processor} PARENT_SCOPE)
      set(PROCESORI_QEMU ${emulator} PARENT_SCOPE)
      return()
    endif()
    list(APPEND known ${arch})
  endwhile()
  list(JOIN known " " known)
  message(FATAL_ERROR "PROCESORI_DEBIAN_ARCH is \"${PROCESORI_DEBIAN_ARCH}\"; "
    "cmake/debian.cmake knows these Debian architectures: ${known}")
endfunction()
procesori_take_debian_architecture()

# Debian's own table gives the GNU triplet (package dpkg-dev). -f, as the
# DEB_HOST_* variables of a surrounding package build would otherwise win
# over -a. It warns that the build machine's gcc makes another triplet,
# which is what a cross build is, so its complaints are shown only when it
# fails.
execute_process(
  COMMAND dpkg-architecture -f -a ${PROCESORI_DEBIAN_ARCH} -q DEB_HOST_GNU_TYPE
  OUTPUT_VARIABLE PROCESORI_TRIPLET OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE complaint
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT PROCESORI_TRIPLET)
  message(FATAL_ERROR "dpkg-architecture (package dpkg-dev) gave no GNU triplet for "
    "${PROCESORI_DEBIAN_ARCH} (${status}): ${complaint}")
endif()
unset(complaint)
unset(status)

set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${PROCESORI_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${PROCESORI_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${PROCESORI_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PROCESORI_QEMU_PROGRAM ${PROCESORI_QEMU})
if(PROCESORI_QEMU_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROCESORI_QEMU_PROGRAM} -L /usr/${PROCESORI_TRIPLET})
endif()
# qemu's user mode makes the program's stack itself and ignores
# RLIMIT_STACK: the stack's size in bytes follows this option.
set(PROCESORI_EMULATOR_STACK_OPTION -s)
