# SPDX-License-Identifier: MIT
# Debian's armel architecture (ARMv5 with software floating point): g++-arm-linux-gnueabi, run under qemu-arm-static.
set(PROCESORI_DEBIAN_ARCH armel)
set(PROCESORI_TRIPLET arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(PROCESORI_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
