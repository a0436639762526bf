// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"
#include "TwofishKeySchedule.h"

#include <cstddef>
#include <cstdint>
#include <nettle/gcm.h>
#include <span>

namespace velloquin {

// Twofish-256 in GCM (NIST SP 800-38D) with 96-bit nonces and 128-bit tags:
// nettle does the GHASH and the counter arithmetic, the engine's many-block
// path encrypts the counter blocks. One object serves several threads at once:
// seal() and open() keep their state on the stack.
class TwofishGcm {
public:
    explicit TwofishGcm(std::span<const std::uint8_t, protected_format::kKeySize> key);
    ~TwofishGcm();
    TwofishGcm(const TwofishGcm&) = delete;
    TwofishGcm& operator=(const TwofishGcm&) = delete;

    using Nonce = std::span<const std::uint8_t, protected_format::kNonceSize>;

    // Writes plain.size() bytes of ciphertext and then the 16-byte tag to `out`.
    void seal(Nonce nonce, std::span<const std::uint8_t> associated, std::span<const std::uint8_t> plain,
              std::uint8_t* out) const;
    // `sealed` is ciphertext followed by its tag. Writes sealed.size() - 16
    // bytes to `out` and returns true only when the tag verifies; otherwise
    // `out` holds no plaintext.
    [[nodiscard]] bool open(Nonce nonce, std::span<const std::uint8_t> associated, std::span<const std::uint8_t> sealed,
                            std::uint8_t* out) const;

private:
    twofish::KeySchedule m_schedule;
    gcm_key m_hashKey{};
};

} // namespace velloquin
