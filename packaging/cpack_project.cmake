# SPDX-License-Identifier: MIT
# Read by CPack before it makes the zip. Its members carry the time
# SOURCE_DATE_EPOCH gives; when it is not set, the time of the commit being
# built (see commit_time() in functions.cmake), so that every build of one
# commit packs the same bytes.
include(${CPACK_PROCESORI_SOURCE_DIR}/packaging/functions.cmake)
set_source_date_epoch(${CPACK_PROCESORI_SOURCE_DIR} "${CPACK_PROCESORI_GIT}")
