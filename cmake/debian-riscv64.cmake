# SPDX-License-Identifier: MIT
# Debian's riscv64 architecture: g++-riscv64-linux-gnu, run under qemu-riscv64-static.
set(PROCESORI_DEBIAN_ARCH riscv64)
set(PROCESORI_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(PROCESORI_QEMU qemu-riscv64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
