# SPDX-License-Identifier: MIT
# The package's description is upstream's: SUMMARY, project()'s
# DESCRIPTION, and packaging/description.txt (see description.cmake).
# debian/control states its own copy, which must say the same: the
# summary word for word, and the text line for line.
if(NOT EXISTS ${SOURCE_DIR}/debian/control)
  skipped("${SOURCE_DIR} has no debian/, which the source release leaves to the Debian source package")
  return()
endif()
include(${SOURCE_DIR}/packaging/description.cmake)
read_description(upstream_text ${SOURCE_DIR})
debian_description(debian_summary debian_text ${SOURCE_DIR}/debian/control)
if(NOT debian_summary STREQUAL SUMMARY)
  fail("debian/control's summary \"${debian_summary}\" is not project()'s DESCRIPTION \"${SUMMARY}\"")
endif()
if(NOT debian_text STREQUAL upstream_text)
  fail("debian/control's description is not packaging/description.txt:\n${debian_text}\n---\n${upstream_text}")
endif()
message(STATUS "debian/control states the upstream description: ${SUMMARY}")
