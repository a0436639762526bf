// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"

#include <string>
#include <string_view>

namespace velloquin {

// The fixed salt and cost of the marker before a protected hidden message:
// the marker must be found again from the special password alone.
inline constexpr std::string_view kProtectedMarkerSalt = "Velloquin marker";
inline constexpr protected_format::Argon2Cost kProtectedMarkerCost = protected_format::kDefaultCost;
// Its own HKDF label: the marker shows in clear in every carrier, so it must
// share no byte with any key, even when the special password is the password.
inline constexpr std::string_view kProtectedMarkerLabel = "Velloquin protected v2 hidden message marker";
inline constexpr std::size_t kProtectedMarkerSize = 32;
// The marker is followed by the length of the rest of the message, 8 bytes
// little-endian, masked with the message's own mask.
inline constexpr std::size_t kProtectedLengthSize = 8;

// Argon2id of the special password under the fixed salt and cost, drawn
// through the marker's label: 32 bytes.
std::string ProtectedCarrierMarker(std::string_view specialPassword);

} // namespace velloquin
