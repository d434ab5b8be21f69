# The Debian package: `cmake --build <build> --target package` (scripts/package builds it the way
# Debian builds its own, hardened and stripped, and checks it with lintian).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vormelo)
set(CPACK_PACKAGE_VENDOR "The Vormelo developers")
set(CPACK_PACKAGE_CONTACT "${VORMELO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORMELO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries the program links come from dpkg-shlibdeps; Qt loads its X11 platform plugin at run
# time, so that package is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Updates are installed through the system's graphical privilege prompt; without it the update
# window shows the file and the command instead.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "group windows into projects on an X11 desktop")
set(CPACK_PACKAGE_DESCRIPTION
    "Vormelo groups other applications' windows into up to twelve named projects,
shows only the active project's windows, minimises the rest, and tiles the
visible ones on each display in one of five layouts. It works beside any
EWMH window manager. Projects switch with Control+Alt+1/2/3, touchpad
swipes, a board at the top of the display, a tray menu or the vormelo
command, and every hidden window comes back when Vormelo quits.")
include(CPack)
