# SPDX-License-Identifier: MIT
# GoogleTest, the system's or built from its sources.
# Included by tests/CMakeLists.txt, in its scope.

# GoogleTest is normally the system's. A build for another standard library
# or another platform compiles it from source with its own compiler, since
# the system's is built for this one (Debian's sources: /usr/src/googletest).
set(PROCESORI_GTEST_SOURCE "" CACHE PATH "GoogleTest sources to build instead of the installed GoogleTest")
if(PROCESORI_GTEST_SOURCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  if(wasi_build)
    # WASI has no threads.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  endif()
  add_subdirectory(${PROCESORI_GTEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # Its code is not held to this project's warnings, and needs neither
  # debug information nor optimisation: building it is much of a cross
  # build's time, and its run time is the tests' bookkeeping alone.
  target_compile_options(gtest PRIVATE -w -g0 -O0)
  target_compile_options(gtest_main PRIVATE -w -g0 -O0)
  if(wasi_build)
    # clang 14 has no exceptions on WebAssembly; its GoogleTest builds
    # without them, after the exception flags of its own.
    target_compile_options(gtest PRIVATE -fno-exceptions)
    target_compile_options(gtest_main PRIVATE -fno-exceptions)
    # Nor can a module duplicate its descriptors to capture its own output.
    target_compile_definitions(gtest PUBLIC GTEST_HAS_STREAM_REDIRECTION=0)
  endif()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)
