# SPDX-License-Identifier: GPL-3.0-or-later
# Client glue for Wayland protocols, made at build time by wayland-scanner from the XML the
# protocol's package installs.
pkg_check_modules(WAYLAND_CLIENT REQUIRED IMPORTED_TARGET GLOBAL wayland-client)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)
# KDE's protocols (plasma-wayland-protocols): the plasma shell the app uses, and the test tools'.
find_package(PlasmaWaylandProtocols REQUIRED)

# Adds to `target` the client header <name>-client-protocol.h and the interface tables of the
# protocol in `xml`.
function(quillon_wayland_protocol target xml name)
  set(header ${CMAKE_CURRENT_BINARY_DIR}/${name}-client-protocol.h)
  set(code ${CMAKE_CURRENT_BINARY_DIR}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header} ${code}
    COMMAND ${WAYLAND_SCANNER} client-header ${xml} ${header}
    COMMAND ${WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} VERBATIM)
  # The tables are C, built here as C++: the header first gives them C linkage.
  set_source_files_properties(${code} PROPERTIES
    LANGUAGE CXX COMPILE_OPTIONS "-include;${header};-Wno-attributes")
  target_sources(${target} PRIVATE ${header} ${code})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR})
  target_link_libraries(${target} PRIVATE PkgConfig::WAYLAND_CLIENT)
endfunction()
