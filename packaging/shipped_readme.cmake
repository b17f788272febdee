# SPDX-License-Identifier: MIT
# Writes BUILD/shipped/README.md, the README that the packages carry beside
# the program: the same text, but each link into the source tree, which a
# package does not hold, becomes plain words that say where to find it,
# "Releasing (doc/releasing.md in the source release)"; a link whose text
# is its file's name, such as LICENSE, becomes that name alone; a picture
# becomes its description and where to find it.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REGEX MATCHALL "!?\\[[^]]+\\]\\([^):]+\\)" source_links "${readme}")
foreach(link IN LISTS source_links)
  string(REGEX REPLACE "^!?\\[([^]]+)\\]\\(([^)#]*)(#[^)]*)?\\)$" "\\1" text "${link}")
  string(REGEX REPLACE "^!?\\[([^]]+)\\]\\(([^)#]*)(#[^)]*)?\\)$" "\\2" target "${link}")
  if(link MATCHES "^!")
    string(REPLACE "${link}" "${text} (a picture: ${target} in the source release)" readme "${readme}")
  elseif(text STREQUAL target)
    string(REPLACE "${link}" "${text}" readme "${readme}")
  else()
    string(REPLACE "${link}" "${text} (${target} in the source release)" readme "${readme}")
  endif()
endforeach()
file(WRITE ${PROJECT_BINARY_DIR}/shipped/README.md.new "${readme}")
configure_file(${PROJECT_BINARY_DIR}/shipped/README.md.new ${PROJECT_BINARY_DIR}/shipped/README.md COPYONLY)
file(REMOVE ${PROJECT_BINARY_DIR}/shipped/README.md.new)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
