# SPDX-License-Identifier: MIT
# Debian's powerpc port (32-bit POWER, big-endian): g++-powerpc-linux-gnu, run under qemu-ppc-static.
set(PROCESORI_DEBIAN_ARCH powerpc)
set(PROCESORI_TRIPLET powerpc-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc)
set(PROCESORI_QEMU qemu-ppc-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
