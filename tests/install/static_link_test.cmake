# SPDX-License-Identifier: MIT
# The static program's link (the compiler CXX with LINK_OPTIONS, words
# separated by spaces) fails on glibc's warning that a static program
# calls what needs its shared libraries at run time, here getpwnam's NSS,
# and links the same program without that call: so the program that
# links is one that needs nothing of the system.
separate_arguments(options UNIX_COMMAND "${LINK_OPTIONS}")
# Each case: its name, what main() returns, and whether it links.
set(cases
  "no call"   "argc == 0"                    links
  "getpwnam"  "getpwnam(argv[0]) != nullptr" fails)
while(cases)
  list(POP_FRONT cases name returned outcome)
  set(source ${SCRATCH}/${outcome}.cpp)
  file(WRITE ${source} "#include <pwd.h>\nint main(int argc, char** argv)\n{\n    (void)argv;\n    return ${returned};\n}\n")
  execute_process(COMMAND ${dies_with_the_script} ${CXX} ${options} ${source} -o ${SCRATCH}/${outcome}
    RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said TIMEOUT ${SECONDS})
  if(outcome STREQUAL "links" AND NOT status STREQUAL "0")
    fail("${name}: the static link failed (${status}):\n${said}")
  elseif(outcome STREQUAL "fails" AND status STREQUAL "0")
    fail("${name}: the static link passed over glibc's warning:\n${said}")
  elseif(outcome STREQUAL "fails" AND NOT said MATCHES "statically linked applications requires at runtime")
    fail("${name}: the static link failed, but not on glibc's warning (${status}):\n${said}")
  endif()
endwhile()
message(STATUS "the static link fails on glibc's warning and passes without it (${CXX} ${LINK_OPTIONS})")
