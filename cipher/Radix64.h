// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace velloquin {

// The text form of encrypted strings: 6 bits a character, most significant bits
// first, no padding characters and no line breaks. n bytes become ceil(4n/3)
// characters.
inline constexpr std::string_view Radix64Alphabet = "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

std::string Radix64Encode(std::string_view bytes);

// Every character counts; one outside the alphabet reads as 0, so a damaged
// text decodes to wrong bytes rather than failing.
std::string Radix64Decode(std::string_view text);

// The value 0..63 of one character; characters outside the alphabet give 0.
int Radix64Value(char character) noexcept;

} // namespace velloquin
