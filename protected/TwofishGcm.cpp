// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishGcm.h"

#include "SecureWipe.h"
#include "TwofishModes.h"

#include <cstring>
#include <nettle/memops.h>

namespace velloquin {

namespace {

using protected_format::kTagSize;

// nettle's block-cipher callback: ECB over whole blocks. nettle hands the
// counter blocks of a whole chunk at once, so they take the wide path.
void encryptBlocks(const void* context, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
    // The engine is given only dst and encrypts it in place, so the input is copied there first;
    // memmove copes with overlapping buffers.
    if (dst != src) {
        std::memmove(dst, src, length);
    }
    const auto* schedule = static_cast<const twofish::KeySchedule*>(context);
    // Counts whole 16-byte blocks; nettle passes this callback multiples of the block size only.
    twofish::EncryptBlocks(TCipherMode::ECB, *schedule, nullptr, dst, length / twofish::BlockSize);
}

} // namespace

TwofishGcm::TwofishGcm(std::span<const std::uint8_t, protected_format::kKeySize> key) {
    // The schedule must be ready before gcm_set_key, which encrypts with it to derive the GHASH
    // key.
    twofish::InitKey(m_schedule, TKeySize::Large256, key.data(), key.size());
    gcm_set_key(&m_hashKey, &m_schedule, encryptBlocks);
}

TwofishGcm::~TwofishGcm() {
    // Both the schedule and the hash key come from the chunk key, so both are overwritten.
    secureWipe(&m_schedule, sizeof m_schedule);
    secureWipe(&m_hashKey, sizeof m_hashKey);
}

void TwofishGcm::seal(Nonce nonce, std::span<const std::uint8_t> associated, std::span<const std::uint8_t> plain,
                      std::uint8_t* out) const {
    gcm_ctx context{};
    // A 96-bit nonce becomes the initial counter block directly; as with any GCM, a nonce must not
    // repeat under one key.
    gcm_set_iv(&context, &m_hashKey, nonce.size(), nonce.data());
    // The associated data must be hashed before any ciphertext, because nettle accepts it only
    // ahead of encrypt or decrypt.
    gcm_update(&context, &m_hashKey, associated.size(), associated.data());
    gcm_encrypt(&context, &m_hashKey, &m_schedule, encryptBlocks, plain.size(), out, plain.data());
    // The tag goes right after the ciphertext, so `out` needs room for plain.size() + 16 bytes.
    gcm_digest(&context, &m_hashKey, &m_schedule, encryptBlocks, kTagSize, out + plain.size());
    secureWipe(&context, sizeof context);
}

bool TwofishGcm::open(Nonce nonce, std::span<const std::uint8_t> associated, std::span<const std::uint8_t> sealed,
                      std::uint8_t* out) const {
    // Anything shorter than a tag cannot be sealed data, and this check keeps the subtraction
    // below from wrapping around.
    if (sealed.size() < kTagSize) {
        return false;
    }
    const std::size_t length = sealed.size() - kTagSize;
    gcm_ctx context{};
    gcm_set_iv(&context, &m_hashKey, nonce.size(), nonce.data());
    gcm_update(&context, &m_hashKey, associated.size(), associated.data());
    // Plaintext is written into `out` before the tag is known; the check below decides whether it
    // stays there.
    gcm_decrypt(&context, &m_hashKey, &m_schedule, encryptBlocks, length, out, sealed.data());
    std::uint8_t tag[kTagSize];
    gcm_digest(&context, &m_hashKey, &m_schedule, encryptBlocks, kTagSize, tag);
    secureWipe(&context, sizeof context);
    // memeql_sec returns nonzero when the bytes are equal, and it takes the same time wherever
    // they differ.
    if (memeql_sec(tag, sealed.data() + length, kTagSize) == 0) {
        // On a mismatch the unverified plaintext is overwritten, so a caller never sees it.
        secureWipe(out, length);
        return false;
    }
    return true;
}

} // namespace velloquin
