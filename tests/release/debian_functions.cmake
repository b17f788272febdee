# SPDX-License-Identifier: MIT
# What the tests of the Debian packages share, included by each.

# require_subordinate_ids(): at a script's top level, ends it as a skipped
# test unless this user has a subordinate id range in both /etc/subuid and
# /etc/subgid, which the unshare modes of mmdebstrap, sbuild and
# autopkgtest map a chroot's users to.
macro(require_subordinate_ids)
  execute_process(COMMAND id -un OUTPUT_VARIABLE debian_user OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND id -u OUTPUT_VARIABLE debian_uid OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(debian_ids_file /etc/subuid /etc/subgid)
    set(debian_ranges "")
    if(EXISTS ${debian_ids_file})
      file(STRINGS ${debian_ids_file} debian_ranges REGEX "^(${debian_user}|${debian_uid}):[0-9]+:[1-9][0-9]*$")
    endif()
    if(NOT debian_ranges)
      skipped("${debian_user} has no subordinate id range in ${debian_ids_file}, which a chroot in unshare mode needs: `.ci/install-packages default` adds one")
      return()
    endif()
  endforeach()
endmacro()

# require_chroot(): at a script's top level, ends it as a skipped test
# unless install.debian_chroot, which it follows, made the chroot; that
# test says why it did not.
macro(require_chroot)
  if(NOT EXISTS ${CHROOT}/bookworm.tar)
    skipped("no bookworm chroot in ${CHROOT}: install.debian_chroot made none, and says why")
    return()
  endif()
endmacro()
