// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sixteen independent blocks at a time with AVX2: each 32-bit word position of
// eight blocks sits in one vector register, and the key-dependent S-box
// look-ups are vector gathers. Used only when the processor has AVX2.

#include "TwofishKeySchedule.h"

#include <cstddef>
#include <cstdint>

namespace velloquin::twofish::wide {

inline constexpr std::size_t Blocks = 16;

bool Available() noexcept;

// Transform 16 consecutive 16-byte blocks from `in` to `out` (which may be the same).
void Encrypt16(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) noexcept;
void Decrypt16(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) noexcept;

} // namespace velloquin::twofish::wide
