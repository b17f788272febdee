# SPDX-License-Identifier: MIT
# Renders the man page PAGE with every groff warning enabled, its UTF-8
# text read as such; any warning or error fails.
include(${CMAKE_CURRENT_LIST_DIR}/../scripts/helpers.cmake)
find_program(GROFF groff)
if(NOT GROFF)
  fail("groff is needed to check the man page (Debian package groff-base)")
endif()
# -z writes nothing but the warnings.
run(${GROFF} -k -man -ww -z -Tutf8 ${PAGE})
if(NOT output STREQUAL "")
  fail("the man page does not render cleanly:\n${output}")
endif()
file(REMOVE_RECURSE ${SCRATCH})
