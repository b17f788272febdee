# SPDX-License-Identifier: MIT
# Debian's arm64 architecture: g++-aarch64-linux-gnu, run under qemu-aarch64-static.
set(PROCESORI_DEBIAN_ARCH arm64)
set(PROCESORI_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PROCESORI_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
