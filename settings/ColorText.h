// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin::settings {

// A colour as the settings store it: red in the low byte, then green, then
// blue, top byte zero; with the top bit set, a system colour index instead.
using TColor = std::int32_t;

inline constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor rgbColor(int red, int green, int blue) {
    return static_cast<TColor>(red | green << 8 | blue << 16);
}

// The colour's name ("clRed", "clWindowText", "clNone"), or "$" and eight
// upper-case hexadecimal digits when it has none.
std::string ColorToText(TColor color);

// Every colour that has a name, in the order of the names: the sixteen basic
// colours, "clNone", then the window system's colours.
std::vector<TColor> NamedColors();

// A name, matched ignoring case, or a number: decimal, or "$" followed by
// hexadecimal digits. None for any other text.
std::optional<TColor> TextToColor(std::string_view text);

} // namespace velloquin::settings
