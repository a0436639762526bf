// SPDX-License-Identifier: GPL-3.0-or-later
#include "SlicedDecryption.h"

#include "ChunkWorkers.h"
#include "TwofishModes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <thread>
#include <vector>

namespace velloquin {

namespace {

// Below this a slice costs more to hand over than it saves.
constexpr std::size_t kMinSliceBlocks = 4096;

using Block = std::array<std::uint8_t, twofish::BlockSize>;

} // namespace

void decryptInSlices(TCipherMode mode, const twofish::KeySchedule& schedule, std::uint8_t* chain, std::uint8_t* data,
                     std::size_t blocks, ChunkWorkers& workers) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t slices = std::min(cores, blocks / kMinSliceBlocks);
    if (mode == TCipherMode::OFB || slices < 2) {
        twofish::DecryptBlocks(mode, schedule, chain, data, blocks);
        return;
    }
    // Every slice's chain is the ciphertext block before it, taken before any
    // slice overwrites it; the chain after the last block is its ciphertext.
    std::vector<Block> chains(slices);
    std::vector<std::size_t> starts(slices + 1);
    for (std::size_t s = 0; s <= slices; ++s) {
        starts[s] = blocks * s / slices;
    }
    std::memcpy(chains[0].data(), chain, twofish::BlockSize);
    for (std::size_t s = 1; s < slices; ++s) {
        std::memcpy(chains[s].data(), data + twofish::BlockSize * (starts[s] - 1), twofish::BlockSize);
    }
    Block last{};
    std::memcpy(last.data(), data + twofish::BlockSize * (blocks - 1), twofish::BlockSize);
    workers.run(slices, [&](std::size_t s) {
        twofish::DecryptBlocks(mode, schedule, chains[s].data(), data + twofish::BlockSize * starts[s],
                               starts[s + 1] - starts[s]);
    });
    if (mode != TCipherMode::ECB) {
        std::memcpy(chain, last.data(), twofish::BlockSize);
    }
}

} // namespace velloquin
