# SPDX-License-Identifier: MIT
# The program's texts are stated once, in src/menu.cpp; the README and the
# three manual pages quote them, by hand, and must quote each exactly:
# every text that the dialogue writes (each writeLine's string that is not
# empty) must stand in the README and in each page as the build configures
# it (BUILD_DIR/doc), rendered as man renders it, whole and word for word,
# spaces and line breaks counting as one space.
require_tool(GROFF)
file(STRINGS ${SOURCE_DIR}/src/menu.cpp calls REGEX "writeLine\\(out, \"[^\"]+\"\\)")
set(texts "")
foreach(call IN LISTS calls)
  string(REGEX REPLACE ".*writeLine\\(out, \"([^\"]+)\"\\).*" "\\1" text "${call}")
  list(APPEND texts "${text}")
endforeach()
list(LENGTH texts count)
if(count LESS 10)
  fail("src/menu.cpp: found ${count} texts of the dialogue, where it writes at least ten:\n${texts}")
endif()

# words(VARIABLE TEXT): TEXT with each run of white space one space.
function(words variable text)
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  set(${variable} " ${text} " PARENT_SCOPE)
endfunction()

file(READ ${SOURCE_DIR}/README.md readme)
words(readme "${readme}")
set(documents README.md readme)
foreach(page doc/procesori.1 doc/sr/procesori.1 doc/sr@latin/procesori.1)
  render_man_page(${BUILD_DIR}/${page} rendered)
  # The terminal's bold and underline: escape sequences, or a character
  # struck over with a backspace.
  string(ASCII 27 escape)
  string(ASCII 8 backspace)
  string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" rendered "${rendered}")
  string(REGEX REPLACE ".${backspace}" "" rendered "${rendered}")
  string(MAKE_C_IDENTIFIER ${page} variable)
  words(${variable} "${rendered}")
  list(APPEND documents ${page} ${variable})
endforeach()

set(missing "")
while(documents)
  list(POP_FRONT documents document variable)
  foreach(text IN LISTS texts)
    # Whole: between spaces, table bars, quotes, or before a full stop
    # or a comma.
    string(REGEX REPLACE "([][()+*?.^$|\\])" "\\\\\\1" pattern "${text}")
    if(NOT "${${variable}}" MATCHES "[ |\"`]${pattern}[ |\"`.,]")
      string(APPEND missing "${document} does not quote \"${text}\"\n")
    endif()
  endforeach()
endwhile()
if(missing)
  fail("the dialogue's texts, as src/menu.cpp writes them, must stand in each document exactly:\n${missing}")
endif()
message(STATUS "the README and the three manual pages quote each of the ${count} texts of the dialogue")
