// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velloquin {

// 256 bits derived from a password, wiped when they go. They are never a key
// themselves: each use draws its own key from them through derive().
class PasswordKey {
public:
    // Argon2id (RFC 9106, version 1.3) of `password` under `salt` and `cost`,
    // from libargon2, its memory in huge pages. Throws EProtectedFormatError
    // when the memory the cost asks for cannot be had.
    PasswordKey(std::string_view password, std::span<const std::uint8_t, protected_format::kSaltSize> salt,
                const protected_format::Argon2Cost& cost);
    ~PasswordKey();
    PasswordKey(const PasswordKey&) = delete;
    PasswordKey& operator=(const PasswordKey&) = delete;

    // HKDF-SHA-256 (RFC 5869) of the Argon2id output, with an empty salt and
    // `label` as the info: out.size() bytes for the one use `label` names.
    void derive(std::string_view label, std::span<std::uint8_t> out) const;

private:
    std::array<std::uint8_t, protected_format::kKeySize> m_bytes{};
};

// Fills `out` from the system's random source (libsodium's randombytes).
void fillRandom(std::span<std::uint8_t> out);

} // namespace velloquin
