# Installation as a desktop program (cmake --install, and the Debian package made by cpack):
#   bin/quarvel, bin/quarvel-scan
#   share/quarvel/Languages/*.lng         found by the program from bin/../share/quarvel
#   share/applications/quarvel.desktop
#   share/icons/hicolor/<size>/apps/quarvel.{png,svg}
#   share/man/man1/quarvel-scan.1
include(GNUInstallDirs)

set(_res ${CMAKE_SOURCE_DIR}/resources)
install(TARGETS quarvel-scan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(QUARVEL_BUILD_UI)
  install(TARGETS quarvel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${_res}/quarvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(DIRECTORY ${_res}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
  install(FILES ${_res}/images/quarvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(DIRECTORY ${_res}/Languages DESTINATION ${CMAKE_INSTALL_DATADIR}/quarvel FILES_MATCHING PATTERN "*.lng")
install(FILES ${_res}/man/quarvel-scan.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# cpack -G DEB: library dependencies from dpkg-shlibdeps, plus what Qt loads at run time.
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VENDOR "Quarvel")
set(CPACK_PACKAGE_CONTACT "Quarvel developers <quarvel@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Disk space utility: see what takes the space and free it")
set(CPACK_PACKAGE_DESCRIPTION "Quarvel lists the drives, scans drives and folders into folder sizes, shows a folder as a pie chart of its biggest subfolders and files, and deletes what the user collects. It also moves the user's standard folders. quarvel-scan is its scanner on the command line.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation2, xdg-utils")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)
