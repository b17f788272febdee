# SPDX-License-Identifier: MIT
# Cross build for 64-bit Windows with mingw-w64 (Debian package
# g++-mingw-w64-x86-64). The program is linked statically, so procesori.exe
# needs no DLL beyond Windows' own. Built programs run under wine (Debian
# package wine64), in a wine prefix of the build tree's own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The POSIX thread model: GoogleTest needs std::mutex, which GCC 12 has
# only there. The program itself starts no thread.
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Without address randomization (setarch -R): now and then, about once in
# a thousand starts, wine fails to map its shared user data at the fixed
# address Windows has it (STATUS_CONFLICTING_ADDRESSES, status 1, no
# output), where the kernel has happened to place something else.
find_program(PROCESORI_WINE wine)
find_program(PROCESORI_SETARCH setarch)
# The prefix is named once, here, for the tests' wine server too.
set(PROCESORI_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine)
if(PROCESORI_WINE)
  set(fixed_layout "")
  if(PROCESORI_SETARCH)
    set(fixed_layout ${PROCESORI_SETARCH} -R)
  endif()
  set(CMAKE_CROSSCOMPILING_EMULATOR
    ${fixed_layout} env WINEPREFIX=${PROCESORI_WINE_PREFIX} WINEDEBUG=-all ${PROCESORI_WINE})
endif()
