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
# The extended description, below the summary line CPack puts first; its lines
# stay short enough for package tools (and lintian) once indented.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "QUIB shows the approval images of quib.app - the short pictures reviewers
paste into a code review to say a change is fine - from an icon in the system
tray. A click on the icon drops a window down with a deck of images to keep or
skip, a stash of the kept ones ready to copy as Markdown, a log of every image
on the service, and a way to push new ones from a web address or a file.
Links to an image's page open it in QUIB.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qml6-module-qtqml, qml6-module-qtqml-models, qml6-module-qtqml-workerscript, qml6-module-qtquick, qml6-module-qtquick-controls, qml6-module-qtquick-layouts, qml6-module-qtquick-shapes, qml6-module-qtquick-templates, qml6-module-qtquick-window, qt6-image-formats-plugins")
# Qt on Wayland sessions, the desktop portal for the desktop's own file chooser,
# and the icon theme the icons go into.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, xdg-desktop-portal, hicolor-icon-theme")
# Stripped as Debian strips its own packages (symbols and compiler notes),
# after CPack has staged the files.
set(CPACK_QUIB_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package-strip.cmake)
include(CPack)
