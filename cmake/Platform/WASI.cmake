# SPDX-License-Identifier: MIT
# WASI, which CMake 3.25 does not know by itself: a program is one
# WebAssembly module, procesori.wasm, linked statically against the C
# library; there are no shared libraries.
set(WASI 1)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set_property(GLOBAL PROPERTY TARGET_SUPPORTS_SHARED_LIBS FALSE)
# Where find_*() looks, under the toolchain's root or the machine's own.
set(CMAKE_SYSTEM_PREFIX_PATH /usr)
