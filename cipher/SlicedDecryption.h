// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TwofishKeySchedule.h"
#include "TwofishTypes.h"

#include <cstddef>
#include <cstdint>

namespace velloquin {

class ChunkWorkers;

// Decrypts `blocks` blocks of `data` in place, continuing `chain`, with the
// blocks cut into one slice per worker. In CBC and CFB a block's plaintext
// needs only its ciphertext and the one before, so every slice starts from
// the ciphertext block that precedes it; ECB needs nothing. OFB, whose key
// stream runs through the whole file, stays in one piece.
void decryptInSlices(TCipherMode mode, const twofish::KeySchedule& schedule, std::uint8_t* chain, std::uint8_t* data,
                     std::size_t blocks, ChunkWorkers& workers);

} // namespace velloquin
