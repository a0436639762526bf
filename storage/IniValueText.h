// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "IniEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

// How values are written as text in the storage file and typed again when read.

// The value a scalar line's text stands for: Boolean, pair, integer, binary,
// or else the text itself as a string.
TIniValue ParseScalarValue(std::string_view text);

// The lines of one entry's value, without line ends; none for an entry without a value.
std::vector<std::string> FormatValueLines(const TIniEntry& entry, char divChar);

} // namespace velloquin
