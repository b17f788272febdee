# SPDX-License-Identifier: MIT
# Debian's mips64el architecture (64-bit MIPS, little-endian): g++-mips64el-linux-gnuabi64, run under qemu-mips64el-static.
set(PROCESORI_DEBIAN_ARCH mips64el)
set(PROCESORI_TRIPLET mips64el-linux-gnuabi64)
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(PROCESORI_QEMU qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
