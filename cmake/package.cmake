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
 instrument prints to its RS-232 serial interface (directly or through a USB
 serial adapter) and shows each one in a window of its own while it arrives,
 with a progress gauge and a Cancel button. Pictures can be saved as PNG
 (lossless and small), BMP or JPEG, copied or cut to the clipboard and
 browsed window by window. The port and the instrument model (115200 baud,
 or 38400 baud for the older TRV-S) are picked in a settings dialog. Texts
 and the built-in help are in English and German.
 .
 Two command-line tools come with it: trvdecode turns captured serial
 streams (a terminal program's log) into picture files, and trvsim plays
 the instrument on a pseudo-terminal, a serial port or into a capture file,
 for demonstrations and for trying the program without an instrument.")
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
