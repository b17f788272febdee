# SPDX-License-Identifier: MIT
# Cross build for one of Debian's architectures with Debian's own cross
# compiler (package g++-TRIPLET). The architecture's file sets
# PROCESORI_DEBIAN_ARCH, PROCESORI_TRIPLET, CMAKE_SYSTEM_PROCESSOR and
# PROCESORI_QEMU, then includes this one. Built programs run under qemu's
# user mode (package qemu-user-static), which finds the target's loader and
# libraries in the cross compiler's own root, /usr/TRIPLET.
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
