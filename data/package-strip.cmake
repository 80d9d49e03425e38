# Run by CPack on the staged files before it packs them: strips the program and
# its app library the way Debian's own packages are stripped, so the .deb carries
# no symbols a user never needs and no compiler notes (.comment, .note).
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(IS_SYMLINK "${file}")
    continue()
  endif()
  file(READ "${file}" magic LIMIT 4 HEX)
  if(NOT magic STREQUAL "7f454c46")
    continue()
  endif()
  set(options --remove-section=.comment --remove-section=.note)
  if(file MATCHES "\\.so(\\.[0-9]+)*$")
    # A library keeps the symbols it exports for the program to link against.
    list(APPEND options --strip-unneeded)
  endif()
  execute_process(COMMAND "${CPACK_QUIB_STRIP}" ${options} "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
