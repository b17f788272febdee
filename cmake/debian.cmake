# SPDX-License-Identifier: MIT
# Cross build for one of Debian's architectures with Debian's own cross
# compiler (package g++-TRIPLET). PROCESORI_DEBIAN_ARCH names the
# architecture as Debian does (the presets set it to their own name); CPack
# labels the package with it. Built programs run under qemu's user mode
# (package qemu-user-static), which finds the target's loader and libraries
# in the cross compiler's own root, /usr/TRIPLET.

# The architectures built here, a row each, are the table of
# debian_architectures.txt: Debian's name, the GNU triplet,
# CMAKE_SYSTEM_PROCESSOR and qemu's emulator, among others.
include(${CMAKE_CURRENT_LIST_DIR}/debian_architectures.cmake)

# try_compile's projects read this file again, and see only the cache
# entries named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PROCESORI_DEBIAN_ARCH)

# A function, so that the table's walk, which takes its rows off a copy of
# the table, leaves no variable behind but the ones it sets.
function(procesori_take_debian_architecture)
  set(known "")
  procesori_debian_architectures(rows)
  while(rows)
    list(POP_FRONT rows arch archive triplet processor emulator what)
    if(arch STREQUAL "${PROCESORI_DEBIAN_ARCH}")
      set(PROCESORI_TRIPLET ${triplet} PARENT_SCOPE)
      set(CMAKE_SYSTEM_PROCESSOR ${processor} PARENT_SCOPE)
      set(PROCESORI_QEMU ${emulator} PARENT_SCOPE)
      return()
    endif()
    list(APPEND known ${arch})
  endwhile()
  list(JOIN known " " known)
  message(FATAL_ERROR "PROCESORI_DEBIAN_ARCH is \"${PROCESORI_DEBIAN_ARCH}\"; "
    "cmake/debian_architectures.txt has these Debian architectures: ${known}")
endfunction()
procesori_take_debian_architecture()

# The table's triplet must be Debian's own (package dpkg-dev). -f, as the
# DEB_HOST_* variables of a surrounding package build would otherwise win
# over -a. It warns that the build machine's gcc makes another triplet,
# which is what a cross build is, so its complaints are shown only when it
# fails.
execute_process(
  COMMAND dpkg-architecture -f -a ${PROCESORI_DEBIAN_ARCH} -q DEB_HOST_GNU_TYPE
  OUTPUT_VARIABLE debian_triplet OUTPUT_STRIP_TRAILING_WHITESPACE
  ERROR_VARIABLE complaint
  RESULT_VARIABLE status)
if(NOT status STREQUAL "0" OR NOT debian_triplet)
  message(FATAL_ERROR "dpkg-architecture (package dpkg-dev) gave no GNU triplet for "
    "${PROCESORI_DEBIAN_ARCH} (${status}): ${complaint}")
endif()
if(NOT debian_triplet STREQUAL PROCESORI_TRIPLET)
  message(FATAL_ERROR "cmake/debian_architectures.txt gives ${PROCESORI_DEBIAN_ARCH} the triplet "
    "${PROCESORI_TRIPLET}, dpkg-architecture ${debian_triplet}")
endif()
unset(debian_triplet)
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
