# SPDX-License-Identifier: MIT
# Debian's hppa port (32-bit PA-RISC, big-endian): g++-hppa-linux-gnu, run under qemu-hppa-static.
set(PROCESORI_DEBIAN_ARCH hppa)
set(PROCESORI_TRIPLET hppa-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR parisc)
set(PROCESORI_QEMU qemu-hppa-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
