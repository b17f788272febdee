# SPDX-License-Identifier: MIT
# Makes the clean Debian 12 (bookworm) build chroot that the Debian
# package's tests share, CHROOT/bookworm.tar, with mmdebstrap in unshare
# mode (no root needed, nothing mounted on the machine): the buildd
# variant, build-essential and no more, so that a package's build that
# needs what its Build-Depends do not name fails. It is made once per run,
# before the first test that needs it, and removed after the last. As
# Debian's build daemons set theirs up, dpkg there writes without syncing
# each file (force-unsafe-io: a chroot thrown away after one build loses
# nothing by a crash), and man-db does not index the manual pages that the
# build dependencies bring: together they take about a third off
# install.deb, the second half of the run's longest chain.
#
# Unshare mode maps the chroot's users to a subordinate id range of this
# user's in /etc/subuid and /etc/subgid, which `.ci/install-packages
# default` adds where it is missing; without one the test is skipped.
include(${CMAKE_CURRENT_LIST_DIR}/debian_functions.cmake)
require_tool(MMDEBSTRAP)
require_subordinate_ids()
file(REMOVE_RECURSE ${CHROOT})
file(MAKE_DIRECTORY ${CHROOT})
run(${MMDEBSTRAP} --variant=buildd --mode=unshare --quiet
  "--customize-hook=echo force-unsafe-io >\"$1/etc/dpkg/dpkg.cfg.d/unsafe-io\""
  "--customize-hook=echo 'man-db man-db/auto-update boolean false' | chroot \"$1\" debconf-set-selections"
  bookworm ${SCRATCH}/bookworm.tar)
file(RENAME ${SCRATCH}/bookworm.tar ${CHROOT}/bookworm.tar)
file(SIZE ${CHROOT}/bookworm.tar size)
math(EXPR size "${size} / 1048576")
message(STATUS "the bookworm chroot: ${CHROOT}/bookworm.tar, ${size} MiB")
