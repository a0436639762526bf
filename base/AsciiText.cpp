// SPDX-License-Identifier: GPL-3.0-or-later
#include "AsciiText.h"

#include <algorithm>

namespace velloquin {

namespace {

bool isControlOrBlank(char c) noexcept {
    return static_cast<unsigned char>(c) <= 32;
}

} // namespace

bool equalsIgnoringAsciiCase(std::string_view left, std::string_view right) noexcept {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](char a, char b) { return foldAsciiCase(a) == foldAsciiCase(b); });
}

std::string_view trimControls(std::string_view text) noexcept {
    while (!text.empty() && isControlOrBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isControlOrBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace velloquin
