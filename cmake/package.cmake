# Debian package: `cpack -G DEB` in the build directory, after a full build,
# writes grabix_<version>_<arch>.deb. Its library dependencies are worked out
# by dpkg-shlibdeps (package dpkg-dev) from the binaries themselves.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME grabix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "receive and show screen dumps of TRV instruments")
set(GRABIX_PACKAGE_MAINTAINER "grabix developers <grabix@localhost>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${GRABIX_PACKAGE_MAINTAINER}")
# Continuation lines of a Debian description begin with a blank; an empty
# line is written as " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "receive and show screen dumps of TRV instruments
 The TRV Screendump Utility receives the screen dumps that a TRV measuring
 instrument prints to its RS-232 serial interface and shows each one in a
 window of its own while it arrives. Pictures can be saved as BMP or JPEG
 and copied to the clipboard. English and German texts and help.
 .
 Also included: trvdecode, which turns captured serial streams into picture
 files, and trvsim, which plays the instrument on a pseudo-terminal or a
 serial port for trying the program without one.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit's own German texts (standard dialogs, the help viewer).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wx3.2-i18n")
include(CPack)

if(GRABIX_BUILD_TESTS)
  # Packs the built tree, unpacks the package into a temporary root and
  # starts the program from there.
  add_test(NAME package_deb
           COMMAND ${CMAKE_SOURCE_DIR}/cmake/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(package_deb PROPERTIES LABELS package RUN_SERIAL TRUE TIMEOUT 900)
endif()
