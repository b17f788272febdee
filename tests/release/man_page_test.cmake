# SPDX-License-Identifier: MIT
# Renders the man page PAGE in a UTF-8 locale with every groff warning
# enabled, its UTF-8 text read as such; any warning or error fails. With
# ALPHABET given, the rendered text must be written in that alphabet alone:
# "cyrillic" allows no letter of Serbian's Latin alphabet that has a
# diacritic (the program's own texts, quoted in ASCII Latin, have none),
# "latin" no Cyrillic letter. The page, as the build configures it, must
# name the project's VERSION.
require_tool(GROFF)
render_man_page(${PAGE} text)

# CMake's regular expressions work on bytes, so each letter is an
# alternative of its own.
set(latin_letters "č|ć|đ|š|ž|Č|Ć|Đ|Š|Ž")
set(cyrillic_letters "а|б|в|г|д|ђ|е|ж|з|и|ј|к|л|љ|м|н|њ|о|п|р|с|т|ћ|у|ф|х|ц|ч|џ|ш")
string(APPEND cyrillic_letters "|А|Б|В|Г|Д|Ђ|Е|Ж|З|И|Ј|К|Л|Љ|М|Н|Њ|О|П|Р|С|Т|Ћ|У|Ф|Х|Ц|Ч|Џ|Ш")
if(ALPHABET STREQUAL "cyrillic")
  set(foreign ${latin_letters})
elseif(ALPHABET STREQUAL "latin")
  set(foreign ${cyrillic_letters})
elseif(ALPHABET)
  fail("ALPHABET is cyrillic or latin, not \"${ALPHABET}\"")
endif()
if(ALPHABET)
  string(REGEX MATCH "[^\n]*(${foreign})[^\n]*" line "${text}")
  if(line)
    fail("the page should be in the ${ALPHABET} alphabet alone, but renders this line:\n${line}")
  endif()
endif()
# The build writes the project's version into the page's title line.
string(REPLACE "." "\\." version_pattern "${VERSION}")
if(NOT text MATCHES "procesori ${version_pattern}([^0-9.]|$)")
  fail("the page as built does not name the project's version, procesori ${VERSION}:\n${text}")
endif()
