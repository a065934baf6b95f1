# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` and the package put on the system: the program, its data folder at
# ../share/quillon beside it (where the program looks), the launcher, the AppStream entry, the
# hicolor icons, the manual page and the Debian documentation files.
include(GNUInstallDirs)

install(TARGETS quillon RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUILLON_DATA_DIR}/info.json DESTINATION ${CMAKE_INSTALL_DATADIR}/quillon)
install(DIRECTORY ${QUILLON_DATA_DIR}/en.lproj ${QUILLON_DATA_DIR}/translations
        DESTINATION ${CMAKE_INSTALL_DATADIR}/quillon)
install(FILES ${CMAKE_SOURCE_DIR}/resources/quillon.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/org.example.quillon.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon: the SVG as it is, and PNGs rendered from it for the sizes desktops look up first.
set(QUILLON_ICON_SIZES 16 22 24 32 48 64 128 256)
set(_icon_svg ${CMAKE_SOURCE_DIR}/resources/quillon.svg)
set(_icon_dir ${CMAKE_BINARY_DIR}/icons)
set(_icon_pngs "")
foreach(_size ${QUILLON_ICON_SIZES})
  set(_png ${_icon_dir}/${_size}x${_size}/quillon.png)
  add_custom_command(OUTPUT ${_png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_icon_dir}/${_size}x${_size}
    COMMAND render_icon ${_icon_svg} ${_size} ${_png}
    DEPENDS render_icon ${_icon_svg}
    VERBATIM)
  list(APPEND _icon_pngs ${_png})
  install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
endforeach()
add_custom_target(quillon_icons ALL DEPENDS ${_icon_pngs})
install(FILES ${_icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Debian wants the manual page and the changelog compressed, without a time stamp inside.
find_program(QUILLON_GZIP gzip REQUIRED)
set(_gzipped "")
foreach(_pair "quillon.1:quillon.1.gz" "debian/changelog:changelog.gz")
  string(REPLACE ":" ";" _pair "${_pair}")
  list(GET _pair 0 _from)
  list(GET _pair 1 _to)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/docs/${_to}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/docs
    COMMAND ${QUILLON_GZIP} -9 -n -c ${CMAKE_SOURCE_DIR}/resources/${_from}
            > ${CMAKE_BINARY_DIR}/docs/${_to}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/${_from})
  list(APPEND _gzipped ${CMAKE_BINARY_DIR}/docs/${_to})
endforeach()
add_custom_target(quillon_docs ALL DEPENDS ${_gzipped})
install(FILES ${CMAKE_BINARY_DIR}/docs/quillon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/docs/changelog.gz ${CMAKE_SOURCE_DIR}/resources/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillon)
