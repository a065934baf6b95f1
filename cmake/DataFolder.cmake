# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the data folder share/quillon/ beside bin/: info.json from the cache variables and the
# English strings table.
function(quillon_json_entry out key value)
  if(NOT "${value}" STREQUAL "")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    set(${out} "${${out}}  \"${key}\": \"${value}\",\n" PARENT_SCOPE)
  endif()
endfunction()

set(_entries "")
quillon_json_entry(_entries CFBundleName "${QUILLON_NAME}")
quillon_json_entry(_entries CFBundleShortVersionString "${QUILLON_VERSION}")
quillon_json_entry(_entries CFBundleVersion "${QUILLON_BUILD}")
quillon_json_entry(_entries TovUpdateFeedURL "${QUILLON_UPDATE_FEED_URL}")
quillon_json_entry(_entries TovUpdatePublicKey "${QUILLON_UPDATE_PUBLIC_KEY}")
string(REGEX REPLACE ",\n$" "\n" _entries "${_entries}")
# Written through a copy so that an unchanged file keeps its time stamp.
file(WRITE ${CMAKE_BINARY_DIR}/info.json.new "{\n${_entries}}\n")
configure_file(${CMAKE_BINARY_DIR}/info.json.new ${QUILLON_DATA_DIR}/info.json COPYONLY)

configure_file(${CMAKE_SOURCE_DIR}/resources/en.lproj/Localizable.strings
               ${QUILLON_DATA_DIR}/en.lproj/Localizable.strings COPYONLY)

# Qt's own texts (folder chooser, context menus, standard buttons) in the languages Debian ships
# no Qt translation for, compiled into translations/qt_<code>.qm at build time.
find_program(QUILLON_LRELEASE NAMES lrelease lrelease-qt6
  HINTS ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_LIBEXECS} ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}
        /usr/lib/qt6/bin
  REQUIRED)
set(_quillon_qm "")
foreach(_code vi)
  set(_ts ${CMAKE_SOURCE_DIR}/resources/translations/qt_${_code}.ts)
  set(_qm ${QUILLON_DATA_DIR}/translations/qt_${_code}.qm)
  add_custom_command(OUTPUT ${_qm}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUILLON_DATA_DIR}/translations
    COMMAND ${QUILLON_LRELEASE} -silent ${_ts} -qm ${_qm}
    DEPENDS ${_ts}
    VERBATIM)
  list(APPEND _quillon_qm ${_qm})
endforeach()
add_custom_target(quillon_qt_translations ALL DEPENDS ${_quillon_qm})
