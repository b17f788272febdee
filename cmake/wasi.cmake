# SPDX-License-Identifier: MIT
# Cross build for WebAssembly with WASI (wasm32-wasi) with clang 14 and
# Debian's wasi-libc and libc++ for it (packages clang-14, lld-14,
# wasi-libc, libc++-14-dev-wasm32, libc++abi-14-dev-wasm32,
# libclang-rt-14-dev-wasm32). The program is one module, procesori.wasm,
# made small by binaryen's wasm-opt (package binaryen), which also lets it
# wait for a read that a web page answers later (Asyncify). Built programs
# run under node's own WASI (package nodejs), through cmake/wasi_run.cjs.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_NAME WASI)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# The compiler's checks link a module, which needs no emulator to be made.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# WebAssembly has no exceptions in clang 14, and WASI no threads.
set(CMAKE_CXX_FLAGS_INIT -fno-exceptions)

# Debian's wasi-libc and libc++ lie in the machine's own folders, under
# the target's name; nothing else of the machine's is for this target.
set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PROCESORI_WASM_OPT wasm-opt)
# Debian's node, ahead of any other on the PATH.
find_program(PROCESORI_NODE node HINTS /usr/bin NO_CMAKE_FIND_ROOT_PATH)
if(PROCESORI_NODE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROCESORI_NODE} --no-warnings ${CMAKE_CURRENT_LIST_DIR}/wasi_run.cjs)
endif()
