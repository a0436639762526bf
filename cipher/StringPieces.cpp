// SPDX-License-Identifier: GPL-3.0-or-later
#include "StringPieces.h"

#include "CipherErrors.h"
#include "Radix64.h"
#include "SecureWipe.h"
#include "Twofish.h"

#include <algorithm>
#include <cstring>

namespace velloquin {

namespace {

constexpr std::size_t kBlockSize = 16;

// Decodes radix-64 `text` into `out` (room for 3/4 of its length, rounded up); returns the bytes written.
std::size_t decodeInto(std::string_view text, std::uint8_t* out) {
    // Characters shift in six bits at a time, and a byte is taken whenever eight bits are pending.
    // The high bits that slide out of the 32-bit word were already emitted. Two characters give 12
    // bits: one byte plus 4 leftover bits, dropped at the end as Radix64Decode drops them.
    std::size_t written = 0;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char character : text) {
        bits = (bits << 6) | static_cast<std::uint32_t>(Radix64Value(character));
        count += 6;
        if (count >= 8) {
            count -= 8;
            out[written++] = static_cast<std::uint8_t>(bits >> count);
        }
    }
    return written;
}

} // namespace

TStringEncryptor::~TStringEncryptor() {
    secureWipe(m_buffer.data(), m_buffer.size());
}

void TStringEncryptor::Feed(std::string_view plain) {
    // Only a non-empty piece starts a string, so Feed("") followed by End emits nothing, matching
    // EncryptString's "".
    m_started = m_started || !plain.empty();
    while (!plain.empty()) {
        const std::size_t taken = std::min(plain.size(), kChunk - m_used);
        std::memcpy(m_buffer.data() + m_used, plain.data(), taken);
        m_used += taken;
        plain.remove_prefix(taken);
        if (m_used == kChunk) {
            // Not the end of the string: the padding goes into a later block.
            encryptAndEmit(kChunk);
        }
    }
}

void TStringEncryptor::End() {
    if (m_started) {
        // Always 1 to 16 bytes. A string ending on a block boundary, including just after a chunk
        // was emitted (m_used 0), gets a whole block of 16s, which the buffer's 16 spare bytes
        // hold.
        const std::size_t padding = kBlockSize - m_used % kBlockSize;
        std::memset(m_buffer.data() + m_used, static_cast<int>(padding), padding);
        encryptAndEmit(m_used + padding);
    }
    m_started = false;
}

void TStringEncryptor::encryptAndEmit(std::size_t size) {
    m_cipher.EncryptBlocks(m_buffer.data(), size / kBlockSize);
    // Every chunk but the last is whole radix-64 groups, so the pieces of text join up.
    m_emit(Radix64Encode({reinterpret_cast<const char*>(m_buffer.data()), size}));
    secureWipe(m_buffer.data(), size);
    m_used = 0;
}

TStringDecryptor::~TStringDecryptor() {
    secureWipe(m_plain.data(), m_plain.size());
}

void TStringDecryptor::Feed(std::string_view text) {
    while (!text.empty()) {
        const std::size_t taken = std::min(text.size(), m_text.size() - m_used);
        std::memcpy(m_text.data() + m_used, text.data(), taken);
        m_used += taken;
        text.remove_prefix(taken);
        if (m_used == m_text.size()) {
            decryptAndEmit(kChunkCharacters);
        }
    }
}

void TStringDecryptor::decryptAndEmit(std::size_t characters) {
    // The characters are whole groups and decode to 48 KiB, a whole number of blocks, so the chain
    // carries cleanly into the next chunk.
    const std::size_t size = decodeInto({m_text.data(), characters}, m_plain.data());
    m_cipher.DecryptBlocks(m_plain.data(), size / kBlockSize);
    m_decrypted += size;
    m_emit({reinterpret_cast<const char*>(m_plain.data()), size});
    secureWipe(m_plain.data(), size);
    // Moves the kept-back characters to the front so the next Feed appends after them; after a
    // full buffer this is kKeptBack characters.
    std::memmove(m_text.data(), m_text.data() + characters, m_used - characters);
    m_used -= characters;
}

void TStringDecryptor::End() {
    // Feed always keeps kKeptBack characters back, so whenever anything was emitted before, the
    // final block is still here and size is at least 48.
    const std::size_t size = decodeInto({m_text.data(), m_used}, m_plain.data());
    const std::uint64_t total = m_decrypted + size;
    m_used = 0;
    m_decrypted = 0;
    if (total == 0) {
        return;
    }
    if (total < kBlockSize) {
        throw EInputError("Twofish: Input not valid - too short");
    }
    // Emitted chunks are whole blocks, so the tail's remainder equals that of the whole decoded
    // text.
    if (size % kBlockSize != 0) {
        throw EInputError("Twofish: Input not valid - not a whole number of 16-byte blocks (truncated or damaged)");
    }
    m_cipher.DecryptBlocks(m_plain.data(), size / kBlockSize);
    // No further check: a wrong key or IV gives wrong bytes, not an error.
    const std::uint8_t last = m_plain[size - 1];
    // Unpads as DecryptString does: a last byte of 1 to 16 removes that many bytes, and any other
    // value removes one.
    const std::size_t kept = size - (last >= 1 && last <= kBlockSize ? last : 1);
    m_emit({reinterpret_cast<const char*>(m_plain.data()), kept});
    secureWipe(m_plain.data(), size);
}

} // namespace velloquin
