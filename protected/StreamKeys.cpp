// SPDX-License-Identifier: GPL-3.0-or-later
#include "StreamKeys.h"

#include "SecureWipe.h"

#include <sodium.h>

namespace velloquin {

// Derives all three values from the one password key, each under its own label, so no two of them
// are the same derivation.
StreamKeys::StreamKeys(const PasswordKey& source) {
    source.derive(protected_format::kChunkKeyLabel, m_chunkKey);
    source.derive(protected_format::kCommitmentLabel, m_commitment);
    source.derive(protected_format::kLengthMaskLabel, m_lengthMask);
}

StreamKeys::~StreamKeys() {
    secureWipe(m_chunkKey.data(), m_chunkKey.size());
    secureWipe(m_lengthMask.data(), m_lengthMask.size());
}

bool StreamKeys::commitsTo(std::span<const std::uint8_t, protected_format::kCommitmentSize> stored) const {
    return sodium_memcmp(stored.data(), m_commitment.data(), m_commitment.size()) == 0;
}

std::uint64_t StreamKeys::maskLength(std::uint64_t length) const {
    // The mask is read little-endian, as the length is stored.
    std::uint64_t mask = 0;
    // Builds the mask from byte 7 down to byte 0, so byte 0 ends up lowest: bytes 01 02 00 00 00
    // 00 00 00 give 0x0201.
    for (std::size_t i = kLengthMaskSize; i-- > 0;) {
        mask = (mask << 8) | m_lengthMask[i];
    }
    // Exclusive-or undoes itself, so masking a masked length gives back the plain one.
    return length ^ mask;
}

} // namespace velloquin
