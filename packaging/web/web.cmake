# SPDX-License-Identifier: MIT
# The WASI build's module, and the web page that runs it.
#
# The module, procesori.wasm, as it ships: linked without debug
# information or names, then made smaller by binaryen's wasm-opt
# (PROCESORI_WASM_OPT, from the toolchain file; package binaryen), which
# also lets the module wait, in a web page, for a line typed later: its
# Asyncify pass unwinds the module's stack at a read that has nothing to
# give yet, and winds it again when the line comes. Only the functions
# that can reach the read are touched; under node's WASI a read waits
# itself, and the module runs straight through. The tests run this module.
#
# The web page, web/index.html in the build folder: one file that holds
# the module, xterm.js and its own scripts (line_discipline.js and
# terminal.js), made by make_page.cjs (run by node, PROCESORI_NODE).
# xterm.js and its fit addon come from the npm registry, pinned by
# package-lock.json beside this file, which `npm ci` installs into the
# build folder (package npm). The release file
# web/procesori-VERSION-web.zip holds the page, the license and the
# notices of what the page carries; `dist` makes it again from the page.
foreach(tool WASM_OPT NODE)
  if(NOT PROCESORI_${tool})
    message(FATAL_ERROR "the WASI build needs wasm-opt (Debian package binaryen) and node (Debian package nodejs)")
  endif()
endforeach()
execute_process(COMMAND ${PROCESORI_NODE} --version OUTPUT_VARIABLE node_version OUTPUT_STRIP_TRAILING_WHITESPACE)
message(STATUS "the WASI module runs under ${PROCESORI_NODE}, node ${node_version}")
target_link_options(procesori PRIVATE -Wl,--strip-all)
# The buffer the page unwinds the module's stack into, exported.
target_sources(procesori PRIVATE ${PROJECT_SOURCE_DIR}/packaging/web/unwind_buffer.cpp)
target_link_options(procesori PRIVATE -Wl,--export=procesori_unwind_buffer -Wl,--export=procesori_unwind_buffer_size)
add_custom_command(TARGET procesori POST_BUILD
  COMMAND ${PROCESORI_WASM_OPT} $<TARGET_FILE:procesori> -o $<TARGET_FILE:procesori>
    --asyncify --pass-arg=asyncify-imports@wasi_snapshot_preview1.fd_read
    -Oz --strip-debug --strip-producers
  VERBATIM)

find_program(PROCESORI_NPM npm)
if(NOT PROCESORI_NPM)
  message(FATAL_ERROR "the web page's xterm.js is installed by npm (Debian package npm), which is not installed")
endif()
set(web ${PROJECT_BINARY_DIR}/web)
set(web_source ${PROJECT_SOURCE_DIR}/packaging/web)
set(xterm ${web}/npm/node_modules/@xterm/xterm)
# npm gives the files it unpacks their packages' own times, so a stamp of
# its own marks when it ran.
add_custom_command(OUTPUT ${web}/npm/installed
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${web}/npm/node_modules
  COMMAND ${CMAKE_COMMAND} -E make_directory ${web}/npm
  COMMAND ${CMAKE_COMMAND} -E copy ${web_source}/package.json ${web_source}/package-lock.json ${web}/npm
  COMMAND ${CMAKE_COMMAND} -E chdir ${web}/npm
    ${PROCESORI_NPM} ci --ignore-scripts --no-audit --no-fund --loglevel=error
  COMMAND ${CMAKE_COMMAND} -E touch ${web}/npm/installed
  DEPENDS ${web_source}/package.json ${web_source}/package-lock.json
  VERBATIM)
set(page_scripts ${web_source}/line_discipline.js ${web_source}/terminal.js)
add_custom_command(OUTPUT ${web}/index.html
  COMMAND ${PROCESORI_NODE} ${web_source}/make_page.cjs ${web_source}/index.html.in ${PROJECT_VERSION}
    ${xterm}/css/xterm.css $<TARGET_FILE:procesori> ${web}/index.html
    ${xterm}/lib/xterm.js ${web}/npm/node_modules/@xterm/addon-fit/lib/addon-fit.js -- ${page_scripts}
  DEPENDS procesori ${web}/npm/installed ${web_source}/make_page.cjs ${web_source}/index.html.in
    ${page_scripts}
  VERBATIM)

# The zip is the release tool's (packaging/release.py), which takes its
# notices from the table of release kinds.
set(PROCESORI_WEB_ZIP ${web}/procesori-${PROJECT_VERSION}-web.zip)
find_program(PROCESORI_PYTHON python3 HINTS /usr/bin REQUIRED)
file(GLOB release_tool ${PROJECT_SOURCE_DIR}/packaging/release*.py ${PROJECT_SOURCE_DIR}/packaging/notices/*.txt)
add_custom_command(OUTPUT ${PROCESORI_WEB_ZIP}
  COMMAND ${PROCESORI_PYTHON} ${PROJECT_SOURCE_DIR}/packaging/release.py web-zip --build ${PROJECT_BINARY_DIR}
    --work ${web}/zip --out ${PROCESORI_WEB_ZIP}
  DEPENDS ${web}/index.html ${PROJECT_BINARY_DIR}/shipped/README.md ${release_tool} LICENSE
  VERBATIM)
add_custom_target(web_page ALL DEPENDS ${web}/index.html ${PROCESORI_WEB_ZIP})
