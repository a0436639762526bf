// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sixteen blocks at a time with AVX-512 and no memory look-up at all: the
// key-dependent S-boxes (256 bytes each) sit in registers and are read with
// byte permutes (VBMI), and the MDS multiplication is done with GF(2^8)
// affine maps (GFNI). No address depends on the key or the data, so the
// kernel leaks nothing through the cache. The key schedule is computed the
// same way, with q0 and q1 in registers.

#include "TwofishKeySchedule.h"

#include <cstddef>
#include <cstdint>

namespace velloquin::twofish::vbmi {

inline constexpr std::size_t Blocks = 16;

// AVX-512 F, BW and VBMI, and GFNI.
bool Available() noexcept;

// Transform `blocks` consecutive blocks from `in` to `out` (which may be the
// same). A last group short of sixteen blocks is padded into a whole one, so
// that single and tail blocks take no table either.
void Encrypt(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept;
void Decrypt(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out, std::size_t blocks) noexcept;

// The schedule InitKeyWithTables gives, computed in registers: the q
// permutations are byte permutes and the MDS products GF(2^8) affine maps.
void InitKey(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length);

} // namespace velloquin::twofish::vbmi
