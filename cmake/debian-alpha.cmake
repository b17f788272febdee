# SPDX-License-Identifier: MIT
# Debian's alpha port (64-bit Alpha): g++-alpha-linux-gnu, run under qemu-alpha-static.
set(PROCESORI_DEBIAN_ARCH alpha)
set(PROCESORI_TRIPLET alpha-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(PROCESORI_QEMU qemu-alpha-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
