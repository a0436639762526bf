// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"

#include <string>
#include <string_view>

namespace velloquin {

// The fixed salt and cost of the marker before a protected hidden message:
// the marker must be found again from the special password alone.
inline constexpr std::string_view kProtectedMarkerSalt = "Velloquin marker";
inline constexpr protected_format::Argon2Cost kProtectedMarkerCost{64 * 1024, 3, 1};
inline constexpr std::size_t kProtectedMarkerSize = 32;
// The marker is followed by the length of the protected message, 8 bytes little-endian.
inline constexpr std::size_t kProtectedLengthSize = 8;

// Argon2id of the special password under the fixed salt and cost: 32 bytes.
std::string ProtectedCarrierMarker(std::string_view specialPassword);

} // namespace velloquin
