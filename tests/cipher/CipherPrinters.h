// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Readable names for the cipher's enumerations in test names and failure messages.

#include "TwofishTypes.h"

#include <ostream>

namespace velloquin {

inline void PrintTo(TCipherMode mode, std::ostream* out) {
    constexpr const char* names[] = {"ECB", "CBC", "CFB", "OFB"};
    *out << names[static_cast<int>(mode)];
}

inline void PrintTo(TStringMode mode, std::ostream* out) {
    *out << (mode == TStringMode::smEncode ? "smEncode" : "smNormal");
}

} // namespace velloquin
