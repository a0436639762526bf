// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TwofishKeySchedule.h"
#include "TwofishTypes.h"

#include <cstddef>
#include <cstdint>

namespace velloquin::twofish {

// Transforms `blocks` consecutive 16-byte blocks of `data` in place in the given
// chaining mode. `chain` is the 16-byte chaining register; it is advanced past
// the last block so that the next call continues the same stream. ECB ignores it.
void EncryptBlocks(TCipherMode mode, const KeySchedule& schedule, std::uint8_t* chain, std::uint8_t* data,
                   std::size_t blocks) noexcept;
void DecryptBlocks(TCipherMode mode, const KeySchedule& schedule, std::uint8_t* chain, std::uint8_t* data,
                   std::size_t blocks) noexcept;

} // namespace velloquin::twofish
