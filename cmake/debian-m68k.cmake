# SPDX-License-Identifier: MIT
# Debian's m68k port (Motorola 68k (68881 floating point, FLT_EVAL_METHOD 2)): g++-m68k-linux-gnu, run under qemu-m68k-static.
set(PROCESORI_DEBIAN_ARCH m68k)
set(PROCESORI_TRIPLET m68k-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(PROCESORI_QEMU qemu-m68k-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
