# What `cmake --install <build> --prefix P` lays out. The program finds its decoder module from its
# own location (P/bin/../lib/tarvo), so any prefix works and no build path is kept.
if(WIN32)
  # One folder to unpack: the program and its notices.
  install(TARGETS tarvo RUNTIME DESTINATION .)
  install(FILES LICENSE THIRD-PARTY.md DESTINATION .)
  install(FILES ${TARVO_HOLIDAY_DATA} ${TARVO_HOLIDAY_INDEX} DESTINATION ${TARVO_HOLIDAY_DIR})
  return()
endif()

install(TARGETS tarvo RUNTIME DESTINATION bin)
# Found from the program as <prefix>/bin/../share/tarvo/holidays: the calendars and the festival
# date table.
install(FILES ${TARVO_HOLIDAY_DATA} ${TARVO_HOLIDAY_INDEX} DESTINATION ${TARVO_HOLIDAY_DIR})
if(TARGET ${TARVO_DECODER_MODULE})
  install(TARGETS ${TARVO_DECODER_MODULE} LIBRARY DESTINATION ${TARVO_PRIVATE_LIBDIR})
endif()
if(TARGET ${TARVO_CALENDAR_MODULE})
  install(TARGETS ${TARVO_CALENDAR_MODULE} LIBRARY DESTINATION ${TARVO_PRIVATE_LIBDIR})
endif()

# The manual page carries the version; installed compressed, as man reads it anywhere.
configure_file(doc/tarvo.1.in tarvo.1 @ONLY)
find_program(TARVO_GZIP gzip)
if(TARVO_GZIP)
  add_custom_command(OUTPUT tarvo.1.gz
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${TARVO_GZIP}
      ${CMAKE_CURRENT_BINARY_DIR}/tarvo.1 ${CMAKE_CURRENT_BINARY_DIR}/tarvo.1.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/tarvo.1 VERBATIM)
  add_custom_target(tarvo_manpage ALL DEPENDS tarvo.1.gz)
  # Built with the program, so that an install after building only the program (scripts/run.sh
  # does) finds it.
  add_dependencies(tarvo tarvo_manpage)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarvo.1.gz DESTINATION share/man/man1)
else()
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tarvo.1 DESTINATION share/man/man1)
endif()

install(FILES packaging/tarvo.desktop DESTINATION share/applications)
# Where bash-completion looks for a command's completions when it is first completed.
install(FILES packaging/tarvo.bash-completion DESTINATION share/bash-completion/completions RENAME tarvo)
install(FILES packaging/tarvo.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES LICENSE THIRD-PARTY.md DESTINATION share/doc/tarvo)
