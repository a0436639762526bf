// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velloquin {

class TTwofish;

// A special password shorter than this is refused.
inline constexpr std::size_t kMinSpecialPasswordLength = 10;

// The marker that separates the carrier from the hidden part: the special
// password encrypted on its own (key: the cipher key, IV: the encryption
// password), in the radix-64 text form. It depends only on those three.
std::string CarrierMarker(TTwofish& cipher, std::string_view key, std::string_view password,
                          std::string_view specialPassword);

} // namespace velloquin
