# Optimised builds carry the distribution's hardening, as Debian builds its own
# packages: fortified libc calls, the stack protector, format-string checks and a
# relocation table made read-only once resolved at start (full RELRO with
# bind-now). QUIB parses pictures and JSON from the network, so a fault there
# should meet these defences. The flags come from dpkg-buildflags, so they follow
# the distribution's policy; its -g and -O2 are left out: the build type decides
# optimisation and debug information. Debug and sanitizer builds go without them
# (fortification needs optimisation and gets in AddressSanitizer's way).
option(QUIB_HARDENING "Optimised builds use the distribution's hardening flags" ON)

if(QUIB_HARDENING AND NOT QUIB_SANITIZE
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(QUIB_DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT QUIB_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (dpkg-dev) is needed for an optimised build; "
                        "install it, or configure with -DQUIB_HARDENING=OFF")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    # Run in the source folder: the file-prefix map it adds then turns the
    # source paths built into the binaries into relative ones.
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all"
              "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${QUIB_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(QUIB_HARDENING_${kind} UNIX_COMMAND "${flags}")
  endforeach()
  add_compile_options(${QUIB_HARDENING_CPPFLAGS} ${QUIB_HARDENING_CXXFLAGS})
  add_link_options(${QUIB_HARDENING_LDFLAGS})
  message(STATUS "Hardening: ${QUIB_HARDENING_CPPFLAGS};${QUIB_HARDENING_CXXFLAGS};${QUIB_HARDENING_LDFLAGS}")
endif()
