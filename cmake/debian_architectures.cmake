# SPDX-License-Identifier: MIT
# The table of Debian's architectures, debian_architectures.txt, read for
# CMake; included by the toolchain, debian.cmake, for
# procesori_debian_architectures().
#
# Run as a script, it writes what is made from the table:
#   cmake -P cmake/debian_architectures.cmake             writes them
#   cmake -DCHECK=ON -P cmake/debian_architectures.cmake  fails if any is stale
# - cmake/debian_presets.json, which CMakePresets.json includes: for each
#   architecture a configure preset that inherits debian-cross, with a
#   displayName that says what the platform is, build and test presets
#   that inherit common (those three in common_presets.json), and a
#   workflow of the three, in the table's order, which .ci/run starts them
#   in after CMakePresets.json's own;
# - doc/platforms.md's lists of the release architectures and the ports.
# It also checks that doc/platforms.md's table of what differs between the
# architectures has a row for each, which is written by hand.

# procesori_debian_architectures(VARIABLE): the table's rows, in its order,
# as a list of six items a row: name, archive (release or port), triplet,
# CMAKE_SYSTEM_PROCESSOR, emulator, and what the platform is.
function(procesori_debian_architectures variable)
  set(table ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/debian_architectures.txt)
  file(STRINGS ${table} lines)
  set(rows "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^(#|$)")
      continue()
    endif()
    if(NOT line MATCHES "^([a-z0-9]+) +(release|port) +([a-z0-9_]+-[a-z0-9_-]+) +([A-Za-z0-9_]+) +(qemu-[a-z0-9_]+-static) +([^ ;].*[^ ;])$")
      message(FATAL_ERROR "${table}: not a row of name, archive (release or port), triplet, processor, "
        "emulator and what the platform is: \"${line}\"")
    endif()
    list(APPEND rows ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4} ${CMAKE_MATCH_5}
      "${CMAKE_MATCH_6}")
  endforeach()
  set(${variable} "${rows}" PARENT_SCOPE)
endfunction()

if(NOT CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  return()
endif()

cmake_minimum_required(VERSION 3.20)
get_filename_component(source_dir ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)
procesori_debian_architectures(rows)

# The presets, in the style of CMakePresets.json's own.
set(configure "")
set(build "")
set(test "")
set(workflow "")
set(release_names "")
set(port_names "")
set(all_names "")
while(rows)
  list(POP_FRONT rows name archive triplet processor emulator what)
  list(APPEND all_names ${name})
  if(archive STREQUAL "release")
    set(title "Debian ${name}")
    list(APPEND release_names ${name})
  else()
    set(title "Debian port ${name}")
    list(APPEND port_names ${name})
  endif()
  string(APPEND configure "    {\"name\": \"${name}\", \"inherits\": \"debian-cross\",\n"
    "     \"displayName\": \"${title}: ${what}, cross-compiled and tested under qemu\"},\n")
  string(APPEND build "    {\"name\": \"${name}\", \"inherits\": \"common\", \"configurePreset\": \"${name}\"},\n")
  string(APPEND test "    {\"name\": \"${name}\", \"inherits\": \"common\", \"configurePreset\": \"${name}\"},\n")
  string(APPEND workflow "    {\"name\": \"${name}\", \"steps\": [{\"type\": \"configure\", \"name\": \"${name}\"}, "
    "{\"type\": \"build\", \"name\": \"${name}\"}, {\"type\": \"test\", \"name\": \"${name}\"}]},\n")
endwhile()
foreach(part configure build test workflow)
  string(REGEX REPLACE ",\n$" "\n" ${part} "${${part}}")
endforeach()
string(CONCAT presets "{\n  \"version\": 6,\n  \"include\": [\"common_presets.json\"],\n"
  "  \"vendor\": {\"procesori\": {\"written by\": \"cmake -P cmake/debian_architectures.cmake, from "
  "cmake/debian_architectures.txt: change the table, not this file\"}},\n"
  "  \"configurePresets\": [\n${configure}  ],\n"
  "  \"buildPresets\": [\n${build}  ],\n"
  "  \"testPresets\": [\n${test}  ],\n"
  "  \"workflowPresets\": [\n${workflow}  ]\n}\n")

# The documents' lists.
set(platforms_file ${source_dir}/doc/platforms.md)
file(READ ${platforms_file} platforms_text)
set(platforms "${platforms_text}")
list(JOIN release_names ", " release_list)
list(JOIN port_names ", " port_list)
set(problems "")
foreach(cell "Debian's other release architectures: |${release_list}" "Debian's ports: |${port_list}")
  string(REPLACE "|" ";" cell "${cell}")
  list(GET cell 0 lead)
  list(GET cell 1 names)
  string(REGEX MATCH "\n\\| ${lead}[^|\n]* \\|" found "${platforms}")
  if(NOT found)
    string(APPEND problems "doc/platforms.md has no row that begins \"| ${lead}\"\n")
    continue()
  endif()
  string(REPLACE "${found}" "\n| ${lead}${names} |" platforms "${platforms}")
endforeach()
# The table of what differs: amd64 and every architecture of the table, each
# named once in its first column.
string(REGEX MATCH "\n## What differs between the architectures\n.*" section "${platforms}")
string(REGEX REPLACE "(.)\n## .*" "\\1" section "${section}")
string(REGEX MATCHALL "\n\\| [^|\n]+ \\|" cells "${section}")
set(named "")
foreach(cell IN LISTS cells)
  string(REGEX REPLACE "^\n\\| (.+) \\|$" "\\1" cell "${cell}")
  if(cell STREQUAL "architecture" OR cell MATCHES "^-+$")
    continue()
  endif()
  string(REPLACE ", " ";" cell "${cell}")
  list(APPEND named ${cell})
endforeach()
foreach(name amd64 ${all_names})
  list(FIND named ${name} at)
  list(REMOVE_ITEM named ${name})
  if(at EQUAL -1)
    string(APPEND problems "doc/platforms.md's table of what differs between the architectures "
      "names no ${name}: add it to the row it belongs in, by hand\n")
  endif()
endforeach()
foreach(name IN LISTS named)
  string(APPEND problems "doc/platforms.md's table of what differs between the architectures "
    "names ${name}, which the table of architectures lacks\n")
endforeach()

set(presets_file ${CMAKE_CURRENT_LIST_DIR}/debian_presets.json)
set(written "")
if(EXISTS ${presets_file})
  file(READ ${presets_file} written)
endif()
if(CHECK)
  if(NOT written STREQUAL presets)
    string(APPEND problems "cmake/debian_presets.json is not what the table of architectures makes\n")
  endif()
  if(NOT platforms STREQUAL platforms_text)
    string(APPEND problems "doc/platforms.md's lists of architectures are not the table's\n")
  endif()
  if(problems)
    message(FATAL_ERROR "${problems}Run `cmake -P cmake/debian_architectures.cmake` after a change to "
      "cmake/debian_architectures.txt.")
  endif()
  message(STATUS "the presets and the documents' lists are the table of architectures'")
  return()
endif()
if(NOT written STREQUAL presets)
  file(WRITE ${presets_file} "${presets}")
  message(STATUS "wrote cmake/debian_presets.json")
endif()
if(NOT platforms STREQUAL platforms_text)
  file(WRITE ${platforms_file} "${platforms}")
  message(STATUS "wrote doc/platforms.md's lists of architectures")
endif()
if(problems)
  message(FATAL_ERROR "${problems}")
endif()
