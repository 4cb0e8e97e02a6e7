# What `cmake --install` puts on a machine, and the Debian package made of it. Only program
# files: the user's data are created by the program in its own folder, never installed.
include(GNUInstallDirs)

# Plain bin/ and share/: the tray finds its help at ../share/kalvora/ from the executable, so
# the installed tree can move; run from this build folder, it reads the source tree's document.
set(KALVORA_PROGRAM_DESTINATION bin)
set(KALVORA_HELP_DESTINATION share/kalvora)
if(TARGET kalvo)
  install(TARGETS kalvo kalvo-sound RUNTIME DESTINATION ${KALVORA_PROGRAM_DESTINATION})
endif()
install(TARGETS kalvoctl RUNTIME DESTINATION ${KALVORA_PROGRAM_DESTINATION})
install(FILES data/help/Kalvo.html DESTINATION ${KALVORA_HELP_DESTINATION})
file(RELATIVE_PATH KALVORA_HELP_FROM_PROGRAM
  /${KALVORA_PROGRAM_DESTINATION} /${KALVORA_HELP_DESTINATION})
configure_file(src/shell/HelpFolders.h.in ${CMAKE_BINARY_DIR}/generated/shell/HelpFolders.h @ONLY)

install(FILES data/kalvora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES data/icons/kalvora.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES data/icons/kalvora-48.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/48x48/apps RENAME kalvora.png)

# Manual pages go out compressed, as Debian ships them, with the version of project(VERSION) in
# their headers and the line breaks of their Japanese text marked for groff.
find_program(KALVORA_GZIP gzip REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(KALVORA_MAN_PAGES)
set(KALVORA_MAN_SOURCES)
foreach(page kalvo.1 kalvoctl.1)
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/man/configured/${page})
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/man/${page})
  configure_file(data/man/${page} ${configured} @ONLY)
  add_custom_command(OUTPUT ${copy}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/man_line_breaks.py ${configured} ${copy}
    DEPENDS ${configured} ${PROJECT_SOURCE_DIR}/cmake/man_line_breaks.py
    VERBATIM)
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${KALVORA_GZIP} -9 -n -k -f ${copy}
    DEPENDS ${copy}
    VERBATIM)
  list(APPEND KALVORA_MAN_PAGES ${copy}.gz)
  list(APPEND KALVORA_MAN_SOURCES ${copy})
endforeach()
add_custom_target(kalvora_man ALL DEPENDS ${KALVORA_MAN_PAGES})
install(FILES ${KALVORA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kalvora developers <kalvora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "usage-time recorder for the desktop tray")
set(CPACK_PACKAGE_DESCRIPTION
  "Kalvora starts at logon, lives as an icon in the system tray and counts, second by second,\n\
how long the computer is in use, per hour of every day. It reports an abnormal end of the\n\
previous run at the next start. Its whole interface is Japanese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The libraries come from dpkg-shlibdeps; these are loaded at run time, not linked: the Japanese
# button texts of Qt and a Japanese font (without one every glyph is a blank box).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcrypto is opened at run time (the password digest), so shlibdeps cannot see it.
# kalvo-sound loads the GStreamer plug-ins for wave files and the soundfont for MIDI at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-ipafont-gothic, libssl3, \
gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, timgm6mb-soundfont")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "sqlite3")

include(CPack)
