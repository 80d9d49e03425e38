# The Debian package: `cpack` in a build folder configured with
# CMAKE_INSTALL_PREFIX=/usr (tools/package does both). Library dependencies are
# found by dpkg-shlibdeps; the QML modules and image plugins loaded at run time
# are not linked, so they are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quib)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The QUIB developers")
set(CPACK_PACKAGE_CONTACT "The QUIB developers <dev@quib.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "approval images from the system tray")
set(CPACK_PACKAGE_DESCRIPTION
    "QUIB shows the approval images of quib.app - the short pictures reviewers paste into a code review - from an icon in the system tray: a deck to pick from, a stash of kept images, a log of all of them, and a way to push new ones.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-templates, qml6-module-qtquick-window, qt6-image-formats-plugins")
# Qt on Wayland sessions, the desktop portal for the desktop's own file chooser,
# and the icon theme the icons go into.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-desktop-portal, hicolor-icon-theme")
set(CPACK_STRIP_FILES ON)
include(CPack)
