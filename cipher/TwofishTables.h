// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

namespace velloquin::twofish {

using MDSTable = std::array<std::array<std::uint32_t, 256>, 4>;

// The fixed byte permutations q0 and q1.
extern const std::array<std::uint8_t, 256> Q0;
extern const std::array<std::uint8_t, 256> Q1;

// Entry x of table j is column j of the MDS matrix times q1(x) (j = 0, 2) or
// q0(x) (j = 1, 3), row i in byte i. Built at compile time, read-only.
extern const MDSTable MDSTables;

} // namespace velloquin::twofish
