# SPDX-License-Identifier: MIT
# The web page's zip ZIP, unpacked into SCRATCH: it must hold one folder,
# named as the zip is, with index.html, the README, the license and the
# notices of what the page carries; the page must say that it is in Serbian and
# that it reaches nothing outside itself. Then page_test.py tries the
# page in BROWSER (chromium or firefox) and saves its screenshot as
# SCREENSHOT (Chromium's at a phone's size too, as BROWSER-phone.png
# beside it); the zip's size is printed, as a benchmark.
require_tool(PYTHON)
if(BROWSER STREQUAL "chromium")
  require_tool(CHROMIUM CHROMEDRIVER)
  execute_process(COMMAND ${dies_with_the_script} ${PYTHON} -c "import selenium" RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT status STREQUAL "0")
    skipped("python3's selenium module is not installed (Debian package python3-selenium)")
    return()
  endif()
  list(TRANSFORM EMULATOR PREPEND "--emulator=" OUTPUT_VARIABLE emulator)
  get_filename_component(screenshots ${SCREENSHOT} DIRECTORY)
  set(browser_options --chromium ${CHROMIUM} --chromedriver ${CHROMEDRIVER} --sessions ${SOURCE_DIR}/tests/sessions
    ${emulator} --module ${PROCESORI} --version ${VERSION} --phone-screenshot ${screenshots}/${BROWSER}-phone.png)
else()
  require_tool(FIREFOX)
  execute_process(COMMAND ${dies_with_the_script} ${PYTHON} -c "import PIL" RESULT_VARIABLE status
    OUTPUT_QUIET ERROR_QUIET)
  if(NOT status STREQUAL "0")
    skipped("python3's PIL module, which reads the screenshot, is not installed (Debian package python3-pil)")
    return()
  endif()
  set(browser_options --firefox ${FIREFOX})
endif()

get_filename_component(name ${ZIP} NAME)
string(REGEX REPLACE "\\.zip$" "" folder ${name})
file(SIZE ${ZIP} size)
message(STATUS "benchmark: ${name} is ${size} bytes")
file(ARCHIVE_EXTRACT INPUT ${ZIP} DESTINATION ${SCRATCH}/unpacked)
file(GLOB_RECURSE contents RELATIVE ${SCRATCH}/unpacked ${SCRATCH}/unpacked/*)
list(SORT contents)
set(wanted ${folder}/LICENSE ${folder}/NOTICES ${folder}/README.md ${folder}/index.html)
if(NOT contents STREQUAL wanted)
  fail("the zip holds\n  ${contents}\ninstead of\n  ${wanted}")
endif()
file(READ ${SCRATCH}/unpacked/${folder}/NOTICES notices)
# Each notice begins with its component's name, at the start of a line.
foreach(component xterm.js "xterm.js fit addon" wasi-libc libc++ fast_float)
  string(FIND "${notices}" "\n${component}" at)
  if(at LESS 0)
    fail("the zip's NOTICES has no notice of ${component}")
  endif()
endforeach()
# The README's links, as the packages ship it, lead nowhere outside it.
run(${PYTHON} ${LINKS} --shipped ${SCRATCH}/unpacked/${folder}/README.md)
set(page ${SCRATCH}/unpacked/${folder}/index.html)
file(STRINGS ${page} head REGEX "<html lang=|Content-Security-Policy")
if(NOT head MATCHES "<html lang=\"sr-Latn\">" OR NOT head MATCHES "default-src 'none'")
  fail("the page does not say that it is in Serbian, in Latin script, and that it fetches nothing:\n${head}")
endif()

get_filename_component(screenshots ${SCREENSHOT} DIRECTORY)
file(MAKE_DIRECTORY ${screenshots})
file(REMOVE ${SCREENSHOT})
run(${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/page_test.py ${BROWSER} ${page} ${browser_options} --setpriv ${SETPRIV}
  --scratch ${SCRATCH} --seconds ${SESSION_SECONDS} --screenshot ${SCREENSHOT})
message(STATUS "${output}")
