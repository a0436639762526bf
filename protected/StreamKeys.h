// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PasswordKey.h"
#include "ProtectedFormat.h"

#include <array>
#include <cstdint>

namespace velloquin {

// The keys of one protected stream, each drawn from the password's Argon2id
// output through its own HKDF label, wiped when they go.
class StreamKeys {
public:
    inline static constexpr std::size_t kLengthMaskSize = 8;

    explicit StreamKeys(const PasswordKey& source);
    ~StreamKeys();
    StreamKeys(const StreamKeys&) = delete;
    StreamKeys& operator=(const StreamKeys&) = delete;

    // The Twofish-256 key of the chunks' GCM.
    const std::array<std::uint8_t, protected_format::kKeySize>& chunkKey() const { return m_chunkKey; }
    // Stored in the header: GCM alone would let one stream open under two keys.
    const std::array<std::uint8_t, protected_format::kCommitmentSize>& commitment() const { return m_commitment; }
    // True when `stored` is this commitment, compared in constant time.
    bool commitsTo(std::span<const std::uint8_t, protected_format::kCommitmentSize> stored) const;
    // A hidden message's length, masked or unmasked (the same exclusive-or).
    std::uint64_t maskLength(std::uint64_t length) const;

private:
    std::array<std::uint8_t, protected_format::kKeySize> m_chunkKey{};
    std::array<std::uint8_t, protected_format::kCommitmentSize> m_commitment{};
    std::array<std::uint8_t, kLengthMaskSize> m_lengthMask{};
};

} // namespace velloquin
