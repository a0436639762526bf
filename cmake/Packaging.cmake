# The Debian package: `cpack -G DEB` in a build folder (see scripts/package).
set(CPACK_PACKAGE_NAME velloquin)
set(CPACK_PACKAGE_VENDOR "The Velloquin developers")
set(CPACK_PACKAGE_CONTACT "The Velloquin developers <maintainers@velloquin.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Twofish text and file encryption, and messages hidden inside files")
set(CPACK_PACKAGE_DESCRIPTION
    "Velloquin encrypts and decrypts text and files with the Twofish block cipher, and hides an encrypted text inside a copy of any carrier file and finds it again. It has a window and a command-line tool, velloquin-cli, for scripts.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${VELLOQUIN_HOMEPAGE}")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so the library scan cannot see them: the platform
# plugins draw the window, libsecret is how the keychain reaches the secret store.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsecret-1-0")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, qt6-wayland")

include(CPack)
