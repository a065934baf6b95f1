# SPDX-License-Identifier: GPL-3.0-or-later
# quillon_add_library(<name> SOURCES <files…> LINKS [PUBLIC|PRIVATE] <targets…>)
# One static library of src/: its sources, what it links (given as to target_link_libraries),
# and src/ as its include root, so that headers are included as "<folder>/<Header>.h". Every
# library is listed in the global property QUILLON_LIBRARIES, which the layers check reads.
function(quillon_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quillon_add_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ARG_LINKS)
    target_link_libraries(${name} ${ARG_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUILLON_LIBRARIES ${name})
endfunction()
