# Installation layout.
#
# grabix finds its message catalogs and help books below the directory of the
# path it was started with (argv[0], taken as it is: links are not followed,
# and a bare name found on PATH gives no directory at all). So the program
# lives with its data in <prefix>/lib/grabix, and <prefix>/bin/grabix is a
# small wrapper that starts it by its full path. The tools find their
# catalog through the resolved executable path, so plain links serve them.
#
#   bin/grabix                       wrapper
#   bin/trvsim, bin/trvdecode        links into lib/grabix
#   lib/grabix/grabix, trvsim, trvdecode
#   lib/grabix/<lang>/LC_MESSAGES/grabix.mo
#   lib/grabix/grabix_help_en.zip, grabix_help_de.zip
#   share/applications/grabix.desktop
#   share/pixmaps/grabix.xpm, share/icons/hicolor/<n>x<n>/apps/grabix.png (16 to 256)
#   share/doc/grabix/copyright         the licence
#   share/man/man1/grabix.1.gz, trvdecode.1.gz, trvsim.1.gz

set(GRABIX_INSTALL_PKGDIR lib/grabix CACHE STRING
    "Directory below the prefix for the program, its catalogs and help books")
file(RELATIVE_PATH _grabix_bin_to_pkg /${CMAKE_INSTALL_BINDIR} /${GRABIX_INSTALL_PKGDIR})

set(_grabix_stage ${CMAKE_BINARY_DIR}/install-files)
file(MAKE_DIRECTORY ${_grabix_stage})

# The wrapper finds the program relative to its own resolved location, so the
# installed tree can be moved (a package unpacked anywhere still works).
file(CONFIGURE OUTPUT ${_grabix_stage}/grabix CONTENT [[#!/bin/sh
# Starts grabix by its full path: the program finds its catalogs and help
# books below the directory it was started from.
here=$(dirname "$(readlink -f "$0")")
pkgdir=$(readlink -f "$here/@_grabix_bin_to_pkg@")
exec "$pkgdir/grabix" "$@"
]] @ONLY)

install(TARGETS grabix RUNTIME DESTINATION ${GRABIX_INSTALL_PKGDIR})
install(PROGRAMS ${_grabix_stage}/grabix DESTINATION ${CMAKE_INSTALL_BINDIR})

foreach(tool trvsim trvdecode)
  install(TARGETS ${tool} RUNTIME DESTINATION ${GRABIX_INSTALL_PKGDIR})
  install(CODE "
    set(_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${_dir}\")
    file(REMOVE \"\${_dir}/${tool}\")
    message(STATUS \"Installing: \${_dir}/${tool} -> ${_grabix_bin_to_pkg}/${tool}\")
    file(CREATE_LINK \"${_grabix_bin_to_pkg}/${tool}\" \"\${_dir}/${tool}\" SYMBOLIC)
  ")
endforeach()

# Catalogs and help books as resources/ builds them beside the program.
file(GLOB _grabix_po_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/po/*.po)
foreach(po ${_grabix_po_files})
  get_filename_component(lang ${po} NAME_WE)
  install(FILES ${CMAKE_BINARY_DIR}/${lang}/LC_MESSAGES/grabix.mo
          DESTINATION ${GRABIX_INSTALL_PKGDIR}/${lang}/LC_MESSAGES)
endforeach()
foreach(lang en de)
  install(FILES ${CMAKE_BINARY_DIR}/grabix_help_${lang}.zip DESTINATION ${GRABIX_INSTALL_PKGDIR})
endforeach()

# Desktop entry and icon.
install(FILES ${CMAKE_SOURCE_DIR}/resources/grabix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
set(_grabix_install_outputs)
install(FILES ${CMAKE_SOURCE_DIR}/resources/grabix.xpm DESTINATION ${CMAKE_INSTALL_DATADIR}/pixmaps)
# The icon theme's sizes, drawn by scripts/make-app-icon.py like the XPM.
foreach(size 16 24 32 48 64 128 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/grabix-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME grabix.png)
endforeach()

# The licence; a Debian package keeps it as its copyright file.
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

# Manual pages, each with its program, compressed as Debian ships them (-n:
# no time stamp, so the same source gives the same file).
find_program(GRABIX_GZIP gzip)
foreach(page grabix trvdecode trvsim)
  set(_grabix_man_source ${CMAKE_SOURCE_DIR}/doc/${page}.1)
  if(GRABIX_GZIP)
    add_custom_command(
      OUTPUT ${_grabix_stage}/${page}.1.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${_grabix_man_source} ${_grabix_stage}/${page}.1
      COMMAND ${GRABIX_GZIP} -9 -n -f ${_grabix_stage}/${page}.1
      DEPENDS ${_grabix_man_source}
      COMMENT "Compressing the manual page ${page}(1)"
      VERBATIM)
    list(APPEND _grabix_install_outputs ${_grabix_stage}/${page}.1.gz)
    install(FILES ${_grabix_stage}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${_grabix_man_source} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(grabix_install_files ALL DEPENDS ${_grabix_install_outputs})

# The Debian package and its test.
include(${CMAKE_CURRENT_LIST_DIR}/package.cmake)
