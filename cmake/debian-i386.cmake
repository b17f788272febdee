# SPDX-License-Identifier: MIT
# Debian's i386 architecture: g++-i686-linux-gnu, run under qemu-i386-static.
set(PROCESORI_DEBIAN_ARCH i386)
set(PROCESORI_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PROCESORI_QEMU qemu-i386-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
