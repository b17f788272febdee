# SPDX-License-Identifier: MIT
# Debian's armhf architecture: g++-arm-linux-gnueabihf, run under qemu-arm-static.
set(PROCESORI_DEBIAN_ARCH armhf)
set(PROCESORI_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(PROCESORI_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
