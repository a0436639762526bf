// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TwofishTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace velloquin::twofish {

inline constexpr std::size_t BlockSize = 16;
inline constexpr std::size_t MaxKeyLength = 156;

// Everything the rounds need, computed once per key ("full keying"): g(X) is
// KeyedSBoxes[0][X0] ^ KeyedSBoxes[1][X1] ^ KeyedSBoxes[2][X2] ^ KeyedSBoxes[3][X3].
struct KeySchedule {
    std::int32_t KeyLengthBits = 0;
    std::array<std::uint32_t, 4> SBoxKeys{};
    std::array<std::uint32_t, 40> SubKeys{};
    std::array<std::array<std::uint32_t, 256>, 4> KeyedSBoxes{};
};

// Derives the schedule from a key string of 1..156 bytes. Only the first 16, 24
// or 32 bytes count (by keySize); a shorter key is extended with zero bytes.
// Where the AVX-512 kernel is active the schedule is computed in registers
// (vbmi::InitKey), with no memory address that depends on the key; elsewhere
// with InitKeyWithTables.
void InitKey(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length);

// The same schedule from the q and MDS tables, read at addresses that depend
// on the key.
void InitKeyWithTables(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length);

// The start of every schedule, free of look-ups: sets KeyLengthBits and
// SBoxKeys and returns k, the number of 64-bit key words, whose even and odd
// halves (Me and Mo) go to `even` and `odd` for the caller to use and wipe.
int PrepareKeyWords(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length,
                    std::uint32_t (&even)[4], std::uint32_t (&odd)[4]) noexcept;

void EncryptBlock(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) noexcept;
void DecryptBlock(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) noexcept;

} // namespace velloquin::twofish
