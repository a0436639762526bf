// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "FuzzInput.h"
#include "Twofish.h"

namespace velloquin::fuzz {

// A cipher set up from fuzzer bytes: mode, key size and string mode from one
// byte, then a key and an IV.
struct FuzzedCipher {
    std::uint8_t settings = 0;
    std::string_view key;
    std::string_view iv;

    static FuzzedCipher take(FuzzInput& input, std::size_t maxKeyLength) {
        FuzzedCipher cipher;
        cipher.settings = input.byte();
        cipher.key = input.cipherKey(maxKeyLength);
        cipher.iv = input.shortString(40);
        return cipher;
    }

    // Sets `cipher` up afresh, its chain starting from the IV.
    void setUp(TTwofish& cipher) const {
        cipher.CipherMode = static_cast<TCipherMode>(settings & 3);
        cipher.KeySize = static_cast<TKeySize>((settings >> 2) % 3);
        cipher.StringMode = static_cast<TStringMode>((settings >> 4) & 1);
        cipher.SetKeyString(key);
        cipher.SetIVString(iv);
    }
};

} // namespace velloquin::fuzz
