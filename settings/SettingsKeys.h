// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velloquin::settings {

// The one section every setting lives in.
inline constexpr std::string_view kSection = "Settings";
// What a read answers for a setting that was never stored.
inline constexpr std::string_view kMissing = "n/a";

inline constexpr std::string_view kEncryptionPassword = "ep";
inline constexpr std::string_view kDecryptionPassword = "dp";
// The protected format's own password: "ep" and "dp" serve the compatible
// format, whose files give their password away to anyone who knows how they begin.
inline constexpr std::string_view kProtectedPassword = "pp";
inline constexpr std::string_view kCipherKey = "ck";
inline constexpr std::string_view kFontFace = "cboFontFace";
inline constexpr std::string_view kFontColor = "cboFontColor";
inline constexpr std::string_view kFontSize = "seFontSz";
inline constexpr std::string_view kWindowWidth = "wd";
inline constexpr std::string_view kWindowHeight = "ht";
// The format of new encryptions: kFormatCompatible (also when missing) or kFormatProtected.
inline constexpr std::string_view kEncryptionFormat = "EncryptionFormat";
inline constexpr std::string_view kFormatCompatible = "Compatible";
inline constexpr std::string_view kFormatProtected = "Protected";

// The cipher key used until the user stores one of their own: the application title.
inline constexpr std::string_view kDefaultCipherKey = "Velloquin";
// The cipher takes keys of 1 to this many bytes (UTF-8).
inline constexpr std::size_t kMaxCipherKeyBytes = 156;
// The shortest password the protected format takes, in characters.
inline constexpr int kMinProtectedPasswordLength = 8;
// The editor's font sizes in points, as the preferences offer them.
inline constexpr int kMinFontSize = 4;
inline constexpr int kMaxFontSize = 100;
// The largest window width or height: X11 counts them in 16 signed bits.
inline constexpr int kMaxWindowSide = 32767;

inline constexpr std::array<std::string_view, 10> kAllKeys = {
    kEncryptionPassword, kDecryptionPassword, kProtectedPassword, kCipherKey,    kFontFace,
    kFontColor,          kFontSize,           kWindowWidth,       kWindowHeight, kEncryptionFormat};

// Secrets live in the desktop's secret store, never in the settings file.
constexpr bool isSecretKey(std::string_view key) {
    return key == kEncryptionPassword || key == kDecryptionPassword || key == kProtectedPassword || key == kCipherKey;
}

constexpr bool isKnownKey(std::string_view key) {
    for (const auto known : kAllKeys) {
        if (known == key) {
            return true;
        }
    }
    return false;
}

} // namespace velloquin::settings
