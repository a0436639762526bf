// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CarrierEmbedder.h"
#include "ProgramCipher.h"
#include "Twofish.h"

#include <string>
#include <vector>

namespace velloquin::test {

inline const THidingSecrets kSecrets{"Velloquin", "secret", "my special pw"};

// The carrier file's bytes as the layout describes them, built from the
// cipher's own string operations: carrier, marker, then every CR LF-separated
// line of `hidden` encrypted in one chain, each followed by CR LF.
inline std::string expectedCarrier(const std::string& carrier, const std::string& hidden,
                                   const THidingSecrets& secrets = kSecrets) {
    TTwofish cipher;
    prepareProgramCipher(cipher, secrets.key, secrets.password);
    std::string out = carrier + cipher.EncryptString(secrets.specialPassword);
    prepareProgramCipher(cipher, secrets.key, secrets.password);
    std::size_t start = 0;
    for (;;) {
        const auto end = hidden.find("\r\n", start);
        out += cipher.EncryptString(hidden.substr(start, end == std::string::npos ? std::string::npos : end - start));
        out += "\r\n";
        if (end == std::string::npos) {
            return out;
        }
        start = end + 2;
    }
}

} // namespace velloquin::test
