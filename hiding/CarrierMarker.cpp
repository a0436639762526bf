// SPDX-License-Identifier: GPL-3.0-or-later
#include "CarrierMarker.h"

#include "ProgramCipher.h"
#include "Twofish.h"

namespace velloquin {

std::string CarrierMarker(TTwofish& cipher, std::string_view key, std::string_view password,
                          std::string_view specialPassword) {
    prepareProgramCipher(cipher, key, password);
    std::string marker = cipher.EncryptString(specialPassword);
    cipher.Burn();
    return marker;
}

} // namespace velloquin
