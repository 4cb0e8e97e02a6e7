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

# bash-completion loads it on the first completion of the command of that name.
install(FILES data/completion/kalvoctl DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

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

# Whoever builds the package maintains it. The default is nobody's mailbox on purpose: the
# reserved .invalid domain can never deliver, and Debian's tools refuse localhost.
set(KALVORA_MAINTAINER "Kalvora developers <packages@kalvora.invalid>" CACHE STRING
  "Maintainer of the Debian package and its changelog, as \"Name <address>\"")
# The package's own revision of the upstream version: 2.10-1 is the first package of 2.10.
set(KALVORA_DEB_REVISION 1)
set(KALVORA_DEB_VERSION ${PROJECT_VERSION}-${KALVORA_DEB_REVISION})

# What Debian asks of every package: the licence in machine-readable form, the package's
# changelog, and the warnings of lintian that are kept on purpose.
set(KALVORA_DOC_DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kalvora)
install(FILES data/debian/copyright DESTINATION ${KALVORA_DOC_DESTINATION})
string(TIMESTAMP KALVORA_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file(data/debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz
  COMMAND ${KALVORA_GZIP} -9 -n -k -f ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian
  VERBATIM)
add_custom_target(kalvora_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/debian/changelog.Debian.gz
  DESTINATION ${KALVORA_DOC_DESTINATION})
install(FILES data/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
  RENAME kalvora)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kalvora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KALVORA_DEB_REVISION})
set(CPACK_PACKAGE_CONTACT "${KALVORA_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "usage-time recorder for the desktop tray")
set(CPACK_PACKAGE_DESCRIPTION
  "Kalvora starts at logon, lives as an icon in the system tray and counts,\n\
second by second, how long the computer is in use, per hour of every day.\n\
It reports an abnormal end of the previous run at the next start. Its whole\n\
interface is Japanese.")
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
