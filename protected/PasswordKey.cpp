// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordKey.h"

#include "SecureWipe.h"

#include <sodium.h>

namespace velloquin {

namespace {

void startSodium() {
    if (sodium_init() < 0) {
        throw EProtectedFormatError("The cryptography library could not start.");
    }
}

} // namespace

PasswordKey::PasswordKey(std::string_view password, std::span<const std::uint8_t, protected_format::kSaltSize> salt,
                         const protected_format::Argon2Cost& cost) {
    startSodium();
    // libsodium's Argon2id runs one lane; the header says so, and other
    // values were refused when it was read.
    if (cost.lanes != 1) {
        throw EProtectedFormatError("Only one Argon2id lane is supported.");
    }
    // libsodium keeps Argon2's working memory in an anonymous mapping that it
    // unmaps when done, so no copy of it stays in this process.
    const int result =
        crypto_pwhash(m_bytes.data(), m_bytes.size(), password.data(), password.size(), salt.data(), cost.passes,
                      static_cast<std::size_t>(cost.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13);
    if (result != 0) {
        throw EProtectedFormatError("Not enough memory to derive the key from the password (" +
                                    std::to_string(cost.memoryKiB / 1024) + " MiB are needed).");
    }
}

PasswordKey::~PasswordKey() {
    secureWipe(m_bytes.data(), m_bytes.size());
}

void fillRandom(std::span<std::uint8_t> out) {
    startSodium();
    randombytes_buf(out.data(), out.size());
}

} // namespace velloquin
