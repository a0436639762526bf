// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace velloquin::twofish {

// How often, over all threads since the start, code has run whose memory
// addresses depend on the key or the data: the table rounds, the AVX2
// gathers and the table key schedule. Tests read it to show which work stays
// clear of the tables; one relaxed addition per call costs nothing next to
// the rounds behind it.
std::uint64_t TablePathCalls() noexcept;

void CountTablePathCall() noexcept;

} // namespace velloquin::twofish
