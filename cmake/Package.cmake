# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack` (`make package`) turns the install rules into
# build-package/quillon_<version>_<arch>.deb. The
# libraries it needs come from dpkg-shlibdeps; Qt's platform plugins are loaded at run time, so
# they are named here.
set(QUILLON_MAINTAINER "Quillon maintainers <maintainers@quillon.example.org>"
    CACHE STRING "Maintainer field of the Debian package")
set(QUILLON_HOMEPAGE "https://quillon.example.org/" CACHE STRING "Homepage of the package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${QUILLON_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillon developers")
set(CPACK_PACKAGE_CONTACT "${QUILLON_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUILLON_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${QUILLON_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Wayland taskbar hint reads a window's wl_surface through Qt's platform interface, which Qt
# keeps stable only within one version: Debian's Qt says which through qt6-base-abi.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-base-abi (= ${Qt6_VERSION})")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plain-text notes in the system tray")
# CPack puts the summary above this text itself.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillon keeps short notes one click away: its tray icon, or Ctrl+Alt+N
anywhere on X11, opens a small window with a search field and the list of
notes beside a plain-text editor. Every note is one Markdown file in a plain
folder; typing is saved by itself, and a file another program changed is
never overwritten. Search ignores letter case and Vietnamese diacritics. The
interface is in Vietnamese and English.")
include(CPack)
