# SPDX-License-Identifier: MIT
# Debian's ppc64el architecture: g++-powerpc64le-linux-gnu, run under qemu-ppc64le-static.
set(PROCESORI_DEBIAN_ARCH ppc64el)
set(PROCESORI_TRIPLET powerpc64le-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(PROCESORI_QEMU qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
