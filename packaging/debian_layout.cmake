# Run by CPack on the files of a package before it is made. Debian keeps the
# programs of games in /usr/games (and has it on every user's PATH): there the
# program goes in the .deb. It finds its data from there as from bin/.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
  file(MAKE_DIRECTORY "${root}/games")
  file(RENAME "${root}/bin/zelk" "${root}/games/zelk")
  # Stripped as Debian's own packages are: without the compiler's notes.
  find_program(strip strip)
  if(strip)
    execute_process(COMMAND ${strip} --remove-section=.comment --remove-section=.note "${root}/games/zelk"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(GLOB left "${root}/bin/*")
  if(NOT left)
    file(REMOVE_RECURSE "${root}/bin")
  endif()
endif()
