// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingValues.h"

#include "ColorText.h"
#include "SettingsKeys.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace velloquin::settings {

using namespace std::string_literals;

namespace {

// The number of characters in `text` when it is valid UTF-8 (shortest forms,
// no surrogates, at most U+10FFFF), none otherwise. Every value is stored as
// text, so bytes that are not UTF-8 would come back changed.
std::optional<std::size_t> utf8Characters(std::string_view text) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); ++characters) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        char32_t code = lead;
        char32_t smallest = 0;
        if (lead >= 0xF0U && lead <= 0xF4U) {
            length = 4;
            code = lead & 0x07U;
            smallest = 0x10000;
        } else if (lead >= 0xE0U) {
            length = 3;
            code = lead & 0x0FU;
            smallest = 0x800;
        } else if (lead >= 0xC2U && lead <= 0xDFU) {
            length = 2;
            code = lead & 0x1FU;
            smallest = 0x80;
        } else if (lead >= 0x80U) {
            return std::nullopt;
        }
        if (lead >= 0xF5U || text.size() - i < length) {
            return std::nullopt;
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0U) != 0x80U) {
                return std::nullopt;
            }
            code = code << 6 | (next & 0x3FU);
        }
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return std::nullopt;
        }
        i += length;
    }
    return characters;
}

bool hasControlCharacters(std::string_view text) {
    for (const char byte : text) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20U || code == 0x7FU) {
            return true;
        }
    }
    return false;
}

// Decimal digits only: the window reads the text as a whole number, and a
// sign or a blank here would only hide a typing error.
bool isWholeNumberIn(std::string_view text, int smallest, int largest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && text.front() != '-' && error == std::errc() && end == text.data() + text.size() &&
           value >= smallest && value <= largest;
}

// A colour the editor can show: a plain red, green and blue (top byte zero),
// or a named one ("clNone" and the window system's colours).
bool isShowableColor(std::string_view text) {
    const auto color = TextToColor(text);
    if (!color) {
        return false;
    }
    const auto named = NamedColors();
    return static_cast<std::uint32_t>(*color) <= 0x00FFFFFFU ||
           std::find(named.begin(), named.end(), *color) != named.end();
}

} // namespace

std::optional<std::string> settingValueProblem(std::string_view key, std::string_view value) {
    const auto characters = utf8Characters(value);
    if (!characters || value.find('\0') != std::string_view::npos) {
        return "text in UTF-8 without NUL bytes (every value is stored as text)";
    }
    if (key == kProtectedPassword && *characters < static_cast<std::size_t>(kMinProtectedPasswordLength)) {
        return "a password of at least "s + std::to_string(kMinProtectedPasswordLength) + " characters";
    }
    if (key == kCipherKey && (value.empty() || value.size() > kMaxCipherKeyBytes)) {
        return "a key of 1 to "s + std::to_string(kMaxCipherKeyBytes) + " bytes, the lengths the cipher takes";
    }
    if (key == kFontFace && (value.empty() || hasControlCharacters(value))) {
        return "the name of a font, not empty and without control characters";
    }
    if (key == kFontColor && !isShowableColor(value)) {
        return "a colour name such as clMaroon or clWindowText, or \"$\" and eight hexadecimal digits of blue, "
               "green and red with the top two zero (for example $000080FF)";
    }
    if (key == kFontSize && !isWholeNumberIn(value, kMinFontSize, kMaxFontSize)) {
        return "a whole number of points from "s + std::to_string(kMinFontSize) + " to " +
               std::to_string(kMaxFontSize) + ", in decimal digits";
    }
    if ((key == kWindowWidth || key == kWindowHeight) && !isWholeNumberIn(value, 1, kMaxWindowSide)) {
        return "a whole number of pixels from 1 to "s + std::to_string(kMaxWindowSide) + ", in decimal digits";
    }
    if (key == kEncryptionFormat && value != kFormatCompatible && value != kFormatProtected) {
        return std::string(kFormatCompatible) + " or " + std::string(kFormatProtected) + ", spelt as here";
    }
    return std::nullopt;
}

bool isShowableValue(std::string_view key, std::string_view value) {
    return !isSecretKey(key) && utf8Characters(value) && !hasControlCharacters(value);
}

} // namespace velloquin::settings
