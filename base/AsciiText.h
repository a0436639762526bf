// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace velloquin {

// Text helpers for names and paths stored as byte strings: only the ASCII
// letters a to z fold, whatever the bytes above 127 mean.

// 'A' to 'Z' become 'a' to 'z'; every other byte stays.
constexpr char foldAsciiCase(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right) noexcept;

// Removes leading and trailing characters with codes up to 32 (blanks and controls).
std::string_view trimControls(std::string_view text) noexcept;

} // namespace velloquin
