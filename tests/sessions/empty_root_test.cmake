# SPDX-License-Identifier: MIT
# The static program needs no file of the system it runs on: it is copied
# alone into a folder under SCRATCH, which then becomes the root (chroot)
# of every end-to-end session, NAME.in in SESSIONS, whose output must be
# NAME.out byte for byte. A dynamic program finds no loader there and
# fails. The root is entered with unshare's --root: as root directly, or
# else as the root of a user namespace of its own (--map-root-user). Built
# for another machine, the program runs under qemu, which would have to
# lie in the root beside it; its sessions run there under qemu instead.
if(EMULATOR)
  skipped("the program runs under qemu, which is not in an empty root; its sessions run under qemu, with nothing of the target's system")
  return()
endif()
require_tool(UNSHARE)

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

file(GLOB inputs ${SESSIONS}/*.in)
if(NOT inputs)
  fail("no sessions in ${SESSIONS}")
endif()
foreach(input IN LISTS inputs)
  string(REGEX REPLACE "\\.in$" ".out" expected ${input})
  run_session(PROGRAM /${name} WRAPPER ${enter} --root=${root} INPUT ${input} EXPECTED ${expected}
    SECONDS ${SESSION_SECONDS} WHO "the program alone in an empty root")
endforeach()

file(GLOB left RELATIVE ${root} ${root}/*)
if(NOT left STREQUAL name)
  fail("the root should hold the program alone, but holds: ${left}")
endif()
list(LENGTH inputs count)
message(STATUS "${count} sessions, each byte for byte, with ${name} as the only file of its root (${enter})")
