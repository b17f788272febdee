# SPDX-License-Identifier: MIT
# Makes the source release OUTPUT, procesori-VERSION.tar.gz: `git archive`
# of the commit checked out in SOURCE_DIR under one top folder
# procesori-VERSION/, with the RPM spec and Arch's PKGBUILD that the build
# in BUILD_DIR wrote added at its top, so that `rpmbuild -ta` builds from
# it, and `makepkg` in it. Every member, these too, carries the commit's
# time. With WITHOUT_DEBIAN set, it leaves debian/ out: so it is the
# upstream tarball of the Debian source package, whose debian/ comes on
# its own.
cmake_minimum_required(VERSION 3.20)
set(paths "")
if(WITHOUT_DEBIAN)
  set(paths -- . ":(exclude)debian")
endif()
execute_process(
  COMMAND ${GIT} -C ${SOURCE_DIR} archive --format=tar.gz --prefix=procesori-${VERSION}/
    --add-file=${BUILD_DIR}/procesori.spec --add-file=${BUILD_DIR}/PKGBUILD -o ${OUTPUT} HEAD ${paths}
  RESULT_VARIABLE status ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "git archive failed (${status}):\n${output}")
endif()
# Its mode, whatever the umask: a source RPM records it.
file(CHMOD ${OUTPUT} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
