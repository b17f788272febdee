# SPDX-License-Identifier: MIT
# Debian's mipsel architecture (32-bit MIPS, little-endian): g++-mipsel-linux-gnu, run under qemu-mipsel-static.
set(PROCESORI_DEBIAN_ARCH mipsel)
set(PROCESORI_TRIPLET mipsel-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR mipsel)
set(PROCESORI_QEMU qemu-mipsel-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
