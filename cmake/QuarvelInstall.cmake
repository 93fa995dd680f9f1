# Installation as a desktop program (cmake --install, and the Debian package made by cpack):
#   bin/quarvel, bin/quarvel-scan
#   share/quarvel/Languages/*.lng         found by the program from bin/../share/quarvel
#   share/applications/org.quarvel.Quarvel.desktop
#   share/metainfo/org.quarvel.Quarvel.metainfo.xml
#   share/icons/hicolor/<size>/apps/org.quarvel.Quarvel.{png,svg}
#   share/man/man1/quarvel.1.gz, quarvel-scan.1.gz (compressed with gzip -9n, as Debian wants)
#   share/doc/quarvel/copyright, changelog.Debian.gz
#   share/lintian/overrides/quarvel
# The application id names the desktop entry, the metainfo file and the icon alike.
include(GNUInstallDirs)

set(QUARVEL_APP_ID org.quarvel.Quarvel)
set(_res ${CMAKE_SOURCE_DIR}/resources)
set(_pkg ${CMAKE_SOURCE_DIR}/packaging)
set(_gz ${CMAKE_BINARY_DIR}/packaging)

# gzip -9n: no name and no time stamp in the header, so that the same text gives the same bytes.
find_program(QUARVEL_GZIP gzip REQUIRED)
function(quarvel_gzip_file aSource aOutput)
  add_custom_command(OUTPUT ${aOutput}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_gz}
    COMMAND ${QUARVEL_GZIP} -9n -c ${aSource} > ${aOutput}
    DEPENDS ${aSource} VERBATIM)
endfunction()
quarvel_gzip_file(${_res}/man/quarvel.1 ${_gz}/quarvel.1.gz)
quarvel_gzip_file(${_res}/man/quarvel-scan.1 ${_gz}/quarvel-scan.1.gz)
quarvel_gzip_file(${_pkg}/changelog ${_gz}/changelog.Debian.gz)
add_custom_target(quarvel_packaging_files ALL
  DEPENDS ${_gz}/quarvel.1.gz ${_gz}/quarvel-scan.1.gz ${_gz}/changelog.Debian.gz)

install(TARGETS quarvel-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_gz}/quarvel-scan.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(QUARVEL_BUILD_UI)
  install(TARGETS quarvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${_gz}/quarvel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${_res}/${QUARVEL_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${_pkg}/${QUARVEL_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  file(GLOB _icon_sizes RELATIVE ${_res}/icons/hicolor ${_res}/icons/hicolor/*)
  foreach(size IN LISTS _icon_sizes)
    install(FILES ${_res}/icons/hicolor/${size}/apps/quarvel.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps RENAME ${QUARVEL_APP_ID}.png)
  endforeach()
  install(FILES ${_res}/images/quarvel.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${QUARVEL_APP_ID}.svg)
endif()
install(DIRECTORY ${_res}/Languages DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvel FILES_MATCHING PATTERN "*.lng")
install(FILES ${_pkg}/copyright ${_gz}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quarvel)
# Where lintian is wrong for this package, each with its reason (packaging/lintian-overrides).
install(FILES ${_pkg}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quarvel)

# cpack -G DEB: library dependencies from dpkg-shlibdeps, plus what Qt loads at run time (the
# platform plugins, and Qt's own translations for its dialogs and buttons). CPack strips the
# programs and moves their debug symbols to quarvel-dbgsym_*.ddeb beside the package (by build
# id, as Debian's own -dbgsym packages do); CPACK_STRIP_FILES would strip them before that and
# leave no symbols to keep.
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VENDOR "Quarvel")
set(CPACK_PACKAGE_CONTACT "Quarvel developers <dev@quarvel.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "disk space utility: see what takes the space and free it")
# Debian's extended description: lines of at most 80 characters (each gets a leading space).
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Quarvel lists the drives, scans drives and folders into folder sizes, shows\n"
  "a folder as a pie chart of its biggest subfolders and files, and deletes what\n"
  "the user collects. It also moves the user's standard folders.\n"
  "\n"
  "quarvel-scan is its scanner on the command line.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No homepage until the project has a public one: none is better than an address that is not there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
