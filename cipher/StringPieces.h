// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace velloquin {

class TTwofish;

// EncryptString in the radix-64 text form, a piece at a time: a string of
// any length goes through in bounded memory, and the text form comes out as
// it is made. Feed the string's pieces, then End; the characters emitted
// are exactly EncryptString's for the whole string, and the chain runs on
// the same way. An empty string emits nothing, as EncryptString gives "".
class TStringEncryptor {
public:
    using Emit = std::function<void(std::string_view text)>;

    TStringEncryptor(TTwofish& cipher, Emit emit) : m_cipher(cipher), m_emit(std::move(emit)) {}
    ~TStringEncryptor();
    TStringEncryptor(const TStringEncryptor&) = delete;
    TStringEncryptor& operator=(const TStringEncryptor&) = delete;

    void Feed(std::string_view plain);
    // Pads, encrypts and emits the rest; the next Feed starts a new string.
    void End();

private:
    // Whole blocks and whole radix-64 groups (16 and 3 bytes): 1,024 of 48 bytes.
    static constexpr std::size_t kChunk = 48 * 1024;

    void encryptAndEmit(std::size_t size);

    TTwofish& m_cipher;
    Emit m_emit;
    std::array<std::uint8_t, kChunk + 16> m_buffer{};
    std::size_t m_used = 0;
    bool m_started = false;
};

// DecryptString of a radix-64 text, a piece at a time: the plain bytes come
// out as they are decrypted, all but the last block, which End checks and
// unpads. End throws EInputError as DecryptString does for a text too short
// or not of whole blocks; what was emitted before is then worthless, so the
// caller must not have committed it.
class TStringDecryptor {
public:
    using Emit = std::function<void(std::string_view plain)>;

    TStringDecryptor(TTwofish& cipher, Emit emit) : m_cipher(cipher), m_emit(std::move(emit)) {}
    ~TStringDecryptor();
    TStringDecryptor(const TStringDecryptor&) = delete;
    TStringDecryptor& operator=(const TStringDecryptor&) = delete;

    void Feed(std::string_view text);
    void End();

private:
    // Whole radix-64 groups that decode to whole blocks: 64 characters, 48 bytes.
    static constexpr std::size_t kChunkCharacters = 64 * 1024;
    // A block is at most 22 characters: keeping back more than that keeps the last block back.
    static constexpr std::size_t kKeptBack = 64;

    void decryptAndEmit(std::size_t characters);

    TTwofish& m_cipher;
    Emit m_emit;
    std::array<char, kChunkCharacters + kKeptBack> m_text{};
    std::size_t m_used = 0;
    std::array<std::uint8_t, (kChunkCharacters + kKeptBack) * 3 / 4 + 3> m_plain{};
    std::uint64_t m_decrypted = 0;
};

} // namespace velloquin
