# SPDX-License-Identifier: MIT
# Makes the clean Debian 12 (bookworm) build chroot that the Debian
# package's tests share, CHROOT/bookworm.tar, with mmdebstrap in unshare
# mode (no root needed, nothing mounted on the machine): the buildd
# variant, build-essential and no more, so that a package's build that
# needs what its Build-Depends do not name fails. It is made once per run,
# before the first test that needs it, and removed after the last.
#
# Unshare mode maps the chroot's users to a subordinate id range of this
# user's in /etc/subuid and /etc/subgid, which `.ci/install-packages
# default` adds where it is missing; without one the test is skipped.
include(${CMAKE_CURRENT_LIST_DIR}/debian_functions.cmake)
require_tool(MMDEBSTRAP)
require_subordinate_ids()
file(REMOVE_RECURSE ${CHROOT})
file(MAKE_DIRECTORY ${CHROOT})
run(${MMDEBSTRAP} --variant=buildd --mode=unshare --quiet bookworm ${SCRATCH}/bookworm.tar)
file(RENAME ${SCRATCH}/bookworm.tar ${CHROOT}/bookworm.tar)
file(SIZE ${CHROOT}/bookworm.tar size)
math(EXPR size "${size} / 1048576")
message(STATUS "the bookworm chroot: ${CHROOT}/bookworm.tar, ${size} MiB")
