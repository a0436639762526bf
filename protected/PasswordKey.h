// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velloquin {

// A 256-bit key derived from a password, wiped when it goes.
class PasswordKey {
public:
    // Argon2id (RFC 9106, version 1.3) of `password` under `salt` and `cost`,
    // from libsodium. Throws EProtectedFormatError when the memory the cost
    // asks for cannot be had.
    PasswordKey(std::string_view password, std::span<const std::uint8_t, protected_format::kSaltSize> salt,
                const protected_format::Argon2Cost& cost);
    ~PasswordKey();
    PasswordKey(const PasswordKey&) = delete;
    PasswordKey& operator=(const PasswordKey&) = delete;

    const std::array<std::uint8_t, protected_format::kKeySize>& bytes() const { return m_bytes; }

private:
    std::array<std::uint8_t, protected_format::kKeySize> m_bytes{};
};

// Fills `out` from the system's random source (libsodium's randombytes).
void fillRandom(std::span<std::uint8_t> out);

} // namespace velloquin
