# SPDX-License-Identifier: MIT
# Writes Arch's recipe, BUILD/PKGBUILD, from PKGBUILD.in: the version is the
# project's, and the summary debian/control's (see description.cmake).
string(REPLACE "'" "'\\''" PROCESORI_ARCH_SUMMARY "${PROCESORI_SUMMARY}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/PKGBUILD.in ${PROJECT_BINARY_DIR}/PKGBUILD @ONLY)
