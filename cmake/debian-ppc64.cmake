# SPDX-License-Identifier: MIT
# Debian's ppc64 port (64-bit POWER, big-endian): g++-powerpc64-linux-gnu, run under qemu-ppc64-static.
set(PROCESORI_DEBIAN_ARCH ppc64)
set(PROCESORI_TRIPLET powerpc64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64)
set(PROCESORI_QEMU qemu-ppc64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
