# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: `cpack -G DEB` in a build folder (see scripts/package).
set(CPACK_PACKAGE_NAME velloquin)
set(CPACK_PACKAGE_VENDOR "The Velloquin developers")
set(CPACK_PACKAGE_CONTACT "${VELLOQUIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Twofish text and file encryption, and messages hidden in files")
# Debian's rules: lines of the long description under 80 characters; CPack
# puts the summary before it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Velloquin encrypts and decrypts text and files with the Twofish block
cipher, and hides an encrypted text inside a copy of any carrier file and
finds it again. Its protected format derives the key from the password
with Argon2id and detects a wrong password and any change.

It has a window and a command-line tool, velloquin-cli, for scripts.")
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
