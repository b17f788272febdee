# SPDX-License-Identifier: MIT
# The WASI module, procesori.wasm, as it ships: linked without debug
# information or names, then made smaller by binaryen's wasm-opt
# (PROCESORI_WASM_OPT, from the toolchain file; package binaryen), which
# also lets the module wait, in a web page, for a line typed later: its
# Asyncify pass unwinds the module's stack at a read that has nothing to
# give yet, and winds it again when the line comes. Only the functions
# that can reach the read are touched; under node's WASI a read waits
# itself, and the module runs straight through. The tests run this module.
if(NOT PROCESORI_WASM_OPT)
  message(FATAL_ERROR "the WASI module is made small by wasm-opt (Debian package binaryen), which is not installed")
endif()
target_link_options(procesori PRIVATE -Wl,--strip-all)
add_custom_command(TARGET procesori POST_BUILD
  COMMAND ${PROCESORI_WASM_OPT} $<TARGET_FILE:procesori> -o $<TARGET_FILE:procesori>
    --asyncify --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read
    -Oz --strip-debug --strip-producers
  VERBATIM)
