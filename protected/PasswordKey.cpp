// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordKey.h"

#include "SecureWipe.h"

#include <nettle/hkdf.h>
#include <nettle/hmac.h>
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

void PasswordKey::derive(std::string_view label, std::span<std::uint8_t> out) const {
    hmac_sha256_ctx mac{};
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> pseudoRandomKey{};
    // No salt: RFC 5869 takes a string of zeros as long as the hash instead.
    constexpr std::array<std::uint8_t, SHA256_DIGEST_SIZE> kNoSalt{};
    hmac_sha256_set_key(&mac, kNoSalt.size(), kNoSalt.data());
    hkdf_extract(&mac, reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update),
                 reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest), SHA256_DIGEST_SIZE, m_bytes.size(),
                 m_bytes.data(), pseudoRandomKey.data());
    hmac_sha256_set_key(&mac, pseudoRandomKey.size(), pseudoRandomKey.data());
    hkdf_expand(&mac, reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update),
                reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest), SHA256_DIGEST_SIZE, label.size(),
                reinterpret_cast<const std::uint8_t*>(label.data()), out.size(), out.data());
    secureWipe(pseudoRandomKey.data(), pseudoRandomKey.size());
    secureWipe(&mac, sizeof mac);
}

PasswordKey::~PasswordKey() {
    secureWipe(m_bytes.data(), m_bytes.size());
}

void fillRandom(std::span<std::uint8_t> out) {
    startSodium();
    randombytes_buf(out.data(), out.size());
}

} // namespace velloquin
