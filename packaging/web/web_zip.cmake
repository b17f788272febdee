# SPDX-License-Identifier: MIT
# Makes OUTPUT, the web page's release file procesori-VERSION-web.zip, in
# WORK: one folder, named as the zip is, with the page (PAGE), the README
# as the packages ship it (README), the license and NOTICES, the license
# texts (NOTICES, the files packaging/notices/COMPONENT.txt) of what the
# page carries besides the program: xterm.js, and what the module is
# linked with. Every member
# carries the commit's time (SOURCE_DATE_EPOCH, or the time of the commit
# checked out in SOURCE_DIR, by GIT) and a fixed mode, so that every
# build of one commit packs the same bytes.
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/../functions.cmake)
set(remove_on_failure ${WORK})
get_filename_component(name ${OUTPUT} NAME)
string(REGEX REPLACE "\\.zip$" "" name ${name})
set(folder ${WORK}/${name})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${folder})

file(COPY_FILE ${PAGE} ${folder}/index.html)
file(COPY_FILE ${SOURCE_DIR}/LICENSE ${folder}/LICENSE)
file(COPY_FILE ${README} ${folder}/README.md)
string(CONCAT notices "The web page carries, besides procesori (see LICENSE), the code of these components, "
  "under these licenses.\n")
foreach(notice IN LISTS NOTICES)
  file(READ ${notice} text)
  string(APPEND notices "\n==============================================================================\n\n${text}")
endforeach()
file(WRITE ${folder}/NOTICES "${notices}")
foreach(member index.html LICENSE NOTICES README.md)
  file(CHMOD ${folder}/${member} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()

# CMake's archives give every member all its times (modified, accessed,
# changed) from SOURCE_DATE_EPOCH, where --mtime would set the first
# alone. A zip records them in local time too, so it is made in UTC.
set_source_date_epoch(${SOURCE_DIR} "${GIT}")
file(REMOVE ${OUTPUT})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env TZ=UTC ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip
    ${name}/LICENSE ${name}/NOTICES ${name}/README.md ${name}/index.html
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  fail("the web page's zip could not be made (${status}):\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
