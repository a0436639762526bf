// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace velloquin {

// Each value is fixed explicitly in one byte, so reordering the enumerators keeps the numbers
// unchanged.
enum class TCipherMode : std::uint8_t { ECB = 0, CBC = 1, CFB = 2, OFB = 3 };
enum class TKeySize : std::uint8_t { Small128 = 0, Med192 = 1, Large256 = 2 };
enum class TStringMode : std::uint8_t { smEncode = 0, smNormal = 1 };

} // namespace velloquin
