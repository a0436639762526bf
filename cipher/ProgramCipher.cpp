// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramCipher.h"

#include "Twofish.h"

namespace velloquin {

// Burn comes first because it clears the key, the IV and both flags; calling it last would leave
// the cipher unusable.
void prepareProgramCipher(TTwofish& cipher, std::string_view key, std::string_view password) {
    cipher.CipherMode = TCipherMode::CBC;
    cipher.KeySize = TKeySize::Small128;
    cipher.StringMode = TStringMode::smEncode;
    cipher.Burn();
    cipher.SetKeyString(key);
    cipher.SetIVString(password);
}

} // namespace velloquin
