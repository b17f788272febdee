# SPDX-License-Identifier: MIT
# Debian's sparc64 port (64-bit SPARC, big-endian, strict alignment): g++-sparc64-linux-gnu, run under qemu-sparc64-static.
set(PROCESORI_DEBIAN_ARCH sparc64)
set(PROCESORI_TRIPLET sparc64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(PROCESORI_QEMU qemu-sparc64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
