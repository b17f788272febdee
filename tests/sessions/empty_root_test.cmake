# SPDX-License-Identifier: MIT
# The static program needs no file of the system it runs on: it is copied
# alone into a folder under SCRATCH, which then becomes the root (chroot)
# of every end-to-end session, run by the session runner with the way into
# the root as the words in front of the program. A dynamic program finds no loader there and
# fails. The root is entered with unshare's --root: as root directly, or
# else as the root of a user namespace of its own (--map-root-user). Built
# for another machine, the program runs under qemu, whose user mode is a
# static program too: the emulator alone lies in the root beside it, run
# without the target's libraries that the build's other tests give it.
require_tool(UNSHARE READELF PYTHON)

# Which way into a root is allowed here, found with one of this machine's
# own programs in its own root, so that the program under test never
# decides it.
set(enter "")
set(refusals "")
foreach(way "" --map-root-user)
  execute_process(COMMAND ${dies_with_the_script} ${UNSHARE} ${way} --root=/ ${ENV_COMMAND} true
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE refusal TIMEOUT ${SESSION_SECONDS})
  if(status STREQUAL "0")
    set(enter ${UNSHARE} ${way})
    break()
  endif()
  string(APPEND refusals "\n  unshare ${way} --root: ${refusal}")
endforeach()
if(NOT enter)
  skipped("neither chroot nor a user namespace of its own is allowed here:${refusals}")
  return()
endif()

set(root ${SCRATCH}/root)
file(MAKE_DIRECTORY ${root})
file(COPY ${PROCESORI} DESTINATION ${root})
get_filename_component(name ${PROCESORI} NAME)
set(held ${name})
set(emulator "")
if(EMULATOR)
  list(GET EMULATOR 0 qemu)
  run(${READELF} --wide --program-headers ${qemu})
  if(output MATCHES "Requesting program interpreter")
    skipped("the emulator ${qemu} is not a static program, so it cannot run in an empty root")
    return()
  endif()
  file(COPY ${qemu} DESTINATION ${root})
  get_filename_component(qemu_name ${qemu} NAME)
  set(emulator /${qemu_name})
  list(APPEND held ${qemu_name})
  list(SORT held)
endif()

execute_process(
  COMMAND ${dies_with_the_script} ${PYTHON} ${SESSION_RUNNER} --seconds ${SESSION_SECONDS} --scratch ${SCRATCH}
    --all -- ${enter} --root=${root} ${emulator} /${name}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  fail("the program alone in an empty root failed a session (${status}):\n${output}")
endif()

file(GLOB left RELATIVE ${root} ${root}/*)
list(SORT left)
if(NOT left STREQUAL held)
  fail("the root should hold ${held} alone, but holds: ${left}")
endif()
message(STATUS "in a root that holds ${held} alone: ${output}")
