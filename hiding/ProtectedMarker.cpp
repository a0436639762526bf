// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectedMarker.h"

#include "PasswordKey.h"

#include <span>

namespace velloquin {

static_assert(kProtectedMarkerSalt.size() == protected_format::kSaltSize);

std::string ProtectedCarrierMarker(std::string_view specialPassword) {
    const std::span<const std::uint8_t, protected_format::kSaltSize> salt(
        reinterpret_cast<const std::uint8_t*>(kProtectedMarkerSalt.data()), protected_format::kSaltSize);
    const PasswordKey source(specialPassword, salt, kProtectedMarkerCost);
    std::string marker(kProtectedMarkerSize, '\0');
    source.derive(kProtectedMarkerLabel, {reinterpret_cast<std::uint8_t*>(marker.data()), marker.size()});
    return marker;
}

} // namespace velloquin
