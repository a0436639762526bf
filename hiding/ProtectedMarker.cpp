// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectedMarker.h"

#include "PasswordKey.h"

#include <span>

namespace velloquin {

static_assert(kProtectedMarkerSalt.size() == protected_format::kSaltSize);
static_assert(kProtectedMarkerSize == protected_format::kKeySize);

std::string ProtectedCarrierMarker(std::string_view specialPassword) {
    const std::span<const std::uint8_t, protected_format::kSaltSize> salt(
        reinterpret_cast<const std::uint8_t*>(kProtectedMarkerSalt.data()), protected_format::kSaltSize);
    const PasswordKey marker(specialPassword, salt, kProtectedMarkerCost);
    return {reinterpret_cast<const char*>(marker.bytes().data()), marker.bytes().size()};
}

} // namespace velloquin
