# SPDX-License-Identifier: MIT
# Debian's s390x architecture: g++-s390x-linux-gnu, run under qemu-s390x-static.
set(PROCESORI_DEBIAN_ARCH s390x)
set(PROCESORI_TRIPLET s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(PROCESORI_QEMU qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
