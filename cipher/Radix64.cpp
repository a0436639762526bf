// SPDX-License-Identifier: GPL-3.0-or-later
#include "Radix64.h"

#include <array>
#include <cstdint>

namespace velloquin {

namespace {

// Built at compile time. Every byte outside the alphabet keeps the table's initial zero, which is
// why unknown characters read as 0, the same value as the alphabet's first character.
constexpr std::array<std::uint8_t, 256> buildValueTable() {
    std::array<std::uint8_t, 256> table{};
    for (std::size_t value = 0; value < Radix64Alphabet.size(); ++value) {
        table[static_cast<unsigned char>(Radix64Alphabet[value])] = static_cast<std::uint8_t>(value);
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> kValueOf = buildValueTable();

} // namespace

int Radix64Value(char character) noexcept {
    return kValueOf[static_cast<unsigned char>(character)];
}

std::string Radix64Encode(std::string_view bytes) {
    const std::size_t length = bytes.size();
    // This is ceil(4n/3) characters: 16 bytes give (64 + 2) / 3 = 22, 1 byte gives 2, and 2 bytes
    // give 3.
    std::string text((length * 4 + 2) / 3, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* out = text.data();

    std::size_t i = 0;
    // Each three bytes form a 24-bit group that is read as four 6-bit values, highest first.
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t group = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        *out++ = Radix64Alphabet[group >> 18];
        *out++ = Radix64Alphabet[(group >> 12) & 63];
        *out++ = Radix64Alphabet[(group >> 6) & 63];
        *out++ = Radix64Alphabet[group & 63];
    }
    // A tail of one or two bytes is encoded as if a zero byte followed, without
    // the character that would encode only that zero byte.
    const std::size_t rest = length - i;
    if (rest > 0) {
        const std::uint32_t b1 = in[i];
        const std::uint32_t b2 = rest == 2 ? in[i + 1] : 0;
        *out++ = Radix64Alphabet[b1 >> 2];
        *out++ = Radix64Alphabet[((b1 & 3) << 4) | (b2 >> 4)];
        // One byte yields 8 bits, which two characters cover. A second byte makes 16 bits, needing
        // a third character whose low 2 bits are zero.
        if (rest == 2) {
            *out++ = Radix64Alphabet[(b2 & 15) << 2];
        }
    }
    return text;
}

std::string Radix64Decode(std::string_view text) {
    const std::size_t length = text.size();
    std::string bytes;
    // This inverts the encoder's length: n characters minus one per started group of four. So 22
    // characters give 22 - 25/4 = 16 bytes, 4 give 3, and 1 gives 0.
    bytes.resize(length - (length + 3) / 4);
    char* out = bytes.data();

    std::size_t i = 0;
    for (; i + 4 <= length; i += 4) {
        const std::uint32_t group = (std::uint32_t{kValueOf[static_cast<unsigned char>(text[i])]} << 18) |
                                    (std::uint32_t{kValueOf[static_cast<unsigned char>(text[i + 1])]} << 12) |
                                    (std::uint32_t{kValueOf[static_cast<unsigned char>(text[i + 2])]} << 6) |
                                    kValueOf[static_cast<unsigned char>(text[i + 3])];
        *out++ = static_cast<char>(group >> 16);
        *out++ = static_cast<char>(group >> 8);
        *out++ = static_cast<char>(group);
    }
    // A partial group of two or three characters yields one or two bytes; the
    // leftover low bits of its last character are dropped.
    const std::size_t rest = length - i;
    // A single leftover character is ignored; the encoder never ends on one, since any tail byte
    // takes two characters.
    if (rest >= 2) {
        const std::uint32_t v1 = kValueOf[static_cast<unsigned char>(text[i])];
        const std::uint32_t v2 = kValueOf[static_cast<unsigned char>(text[i + 1])];
        *out++ = static_cast<char>((v1 << 2) | (v2 >> 4));
        if (rest == 3) {
            const std::uint32_t v3 = kValueOf[static_cast<unsigned char>(text[i + 2])];
            *out++ = static_cast<char>(((v2 & 15) << 4) | (v3 >> 2));
        }
    }
    return bytes;
}

} // namespace velloquin
