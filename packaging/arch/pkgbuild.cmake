# SPDX-License-Identifier: MIT
# write_pkgbuild(OUTPUT VERSION SUMMARY TARBALL): writes Arch's recipe,
# OUTPUT, from PKGBUILD.in, for the `dist` script: the version VERSION is
# the project's, the summary SUMMARY upstream's (see description.cmake),
# and its source the release TARBALL, with its checksum.
set(pkgbuild_template ${CMAKE_CURRENT_LIST_DIR}/PKGBUILD.in)
function(write_pkgbuild output VERSION summary tarball)
  string(REPLACE "'" "'\\''" ARCH_SUMMARY "${summary}")
  file(SHA256 ${tarball} TARBALL_SHA256)
  configure_file(${pkgbuild_template} ${output} @ONLY)
endfunction()
