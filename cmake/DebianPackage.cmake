# The Debian package, built by scripts/package with CPack from the installation rules: one file
# that brings its dependencies, puts the application in the menu and takes itself away cleanly.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME telvane-server)
set(CPACK_PACKAGE_VENDOR Telvane)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Telvane <packages@telvane.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
# The synopsis is the project's description; CPack puts it first.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Telvane Server turns a computer into a home video station. It lives in the
system tray and runs the bundled media server that serves your videos as
TV-style channels to TVs and to a web player on your local network. It
keeps the server on the air, announces it on the network, watches the drive
or share that holds the video folder, and keeps every secret in the
desktop's keyring.")
# The libraries come from dpkg-shlibdeps (Qt's plugins come with the packages of its libraries);
# the media server's runtimes are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "nodejs, ffmpeg")
# The network announcement needs Avahi; without it nothing is announced and nothing fails. The
# user unit needs a session bus of the user's own, also without a desktop session.
# Qt's Wayland plugin: without it a Wayland session runs the application on XWayland after a
# warning, with it (as any other package may pull it in) natively; recommended, so that the
# native case, the tested one, is the usual one.
# Qt's own catalogues: without them a translated application shows Qt's dialog buttons and
# its file chooser in English.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "avahi-daemon, dbus-user-session, qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebianPackageTree.cmake")

# What Debian asks of every package's documentation folder: the copyright and a changelog
# compressed without a time stamp.
execute_process(COMMAND date -u -R -d "${TELVANE_RELEASE_DATE}"
                OUTPUT_VARIABLE TELVANE_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
set(debian_doc "${CMAKE_BINARY_DIR}/debian-doc")
configure_file("${CMAKE_SOURCE_DIR}/resources/debian/changelog.in" "${debian_doc}/changelog" @ONLY)
add_custom_command(OUTPUT "${debian_doc}/changelog.gz"
    COMMAND gzip -9 -n -f -k "${debian_doc}/changelog"
    DEPENDS "${debian_doc}/changelog" VERBATIM)
add_custom_target(telvane_debian_changelog ALL DEPENDS "${debian_doc}/changelog.gz")
install(FILES "${CMAKE_SOURCE_DIR}/resources/debian/copyright" "${debian_doc}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/telvane-server")

include(CPack)
