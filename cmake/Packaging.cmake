# Install rules of the programs and the Debian package made by `cpack -G DEB`.
#
#   <prefix>/bin/geolark, geolark-cli
#   <prefix>/lib/geolark/libgps_dl.so        private, found through the programs' run path
#   <prefix>/share/geolark/maplayer, lng     data, found relative to the programs
#   <prefix>/share/applications, icons, mime, metainfo, man, doc/geolark
set(GEOLARK_PRIVATE_LIBDIR lib/geolark)

set_target_properties(geolark geolark-cli PROPERTIES
  INSTALL_RPATH "$ORIGIN/../${GEOLARK_PRIVATE_LIBDIR}")
install(TARGETS geolark geolark-cli RUNTIME DESTINATION bin)
install(TARGETS gps_dl LIBRARY DESTINATION ${GEOLARK_PRIVATE_LIBDIR} NAMELINK_SKIP)
install(DIRECTORY "${GEOLARK_MAPLAYER_DIR}/" DESTINATION share/geolark/maplayer)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/src/ui/lng/" DESTINATION share/geolark/lng
        FILES_MATCHING PATTERN "*.lng")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME geolark)
set(CPACK_PACKAGE_VENDOR "Geolark developers")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Geolark developers <developers@geolark.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "companion of a GPS track data logger")
set(CPACK_PACKAGE_DESCRIPTION
  "Geolark downloads the track memory of a GPS data logger over a serial port,\n\
shows the log as a tree of journeys and a grid of track points, filters it by\n\
time and speed, and reads its statistics and charts. The view can be exported\n\
as nav, csv, GPX, NMEA or KML files, converted to a KMZ archive for Google\n\
Earth and shown on a map; JPEG photos are geotagged by their capture time.\n\
geolark-cli offers the same work for batch use.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Geolark developers <developers@geolark.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://geolark.org/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by Qt at run time, so the binaries do not name them: the window system plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Qt's own catalogues make its dialogs and buttons speak the user's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "desktop-file-utils, shared-mime-info, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
