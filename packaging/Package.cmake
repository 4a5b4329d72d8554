# The Debian package, made by CPack from the install rules (scripts/package.sh).
# Windows has installers of its own.
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/windows/Package.cmake)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rm9)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "RM-9")
set(CPACK_PACKAGE_CONTACT "RM-9 developers <rm9@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front end of the eight-channel ion meter Rivomer-9")
set(CPACK_PACKAGE_DESCRIPTION
  "RM-9 reads the measurements of the eight-channel laboratory ion meter\n"
  "Rivomer-9 from a serial port, shows and plots them, records timed runs,\n"
  "keeps a table of measurement points with reports, writes and reads graph\n"
  "files, and calibrates six ion-selective electrodes. Its texts are Russian.\n"
  "The package also holds rm9-sim, a simulator of the instrument.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Qt and QCustomPlot libraries come from dpkg-shlibdeps; what is loaded at
# run time only is named here: the window-system plug-ins and the faces the
# windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
