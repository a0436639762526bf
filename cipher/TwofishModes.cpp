// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishModes.h"

#include "TablePathCount.h"
#include "TwofishKernel.h"
#include "TwofishRounds.h"
#include "TwofishVbmi.h"
#include "TwofishWide.h"

#include <algorithm>
#include <cstring>

namespace velloquin::twofish {

namespace {

using rounds::load;
using rounds::store;
using rounds::Words;

// Blocks that do not depend on each other go through the rounds this many at a time.
constexpr int kLanes = 4;

Words xorWords(const Words& x, const Words& y) noexcept {
    return {{x.w[0] ^ y.w[0], x.w[1] ^ y.w[1], x.w[2] ^ y.w[2], x.w[3] ^ y.w[3]}};
}

bool wideKernel() noexcept {
    return activeKernel() != Kernel::Portable;
}

static_assert(vbmi::Blocks == wide::Blocks);

// Groups of sixteen independent blocks, in place, with the active wide kernel.
// The AVX-512 kernel takes them all in one call, so that its S-boxes go into
// registers once per call rather than once per group.
template <bool Encrypt> void wideGroups(const KeySchedule& ks, std::uint8_t* data, std::size_t groups) noexcept {
    if (activeKernel() == Kernel::Avx512) {
        Encrypt ? vbmi::Encrypt(ks, data, data, groups * vbmi::Blocks)
                : vbmi::Decrypt(ks, data, data, groups * vbmi::Blocks);
        return;
    }
    CountTablePathCall();
    for (std::size_t group = 0; group < groups; ++group) {
        std::uint8_t* blocks = data + 16 * wide::Blocks * group;
        Encrypt ? wide::Encrypt16(ks, blocks, blocks) : wide::Decrypt16(ks, blocks, blocks);
    }
}

// Blocks from `next` to `blocks` go through the table rounds.
void countTableRounds(std::size_t next, std::size_t blocks) noexcept {
    if (next < blocks) {
        CountTablePathCall();
    }
}

// The chained modes' decryption hands the wide kernel this many blocks at a
// time, next to a copy of their ciphertext on the stack.
constexpr std::size_t kWideBatch = 16 * wide::Blocks;

// With the AVX-512 kernel every block goes through it, a short last group
// padded, so that ECB (and with it the protected format's counter blocks, hash
// key and tag masks) never reads a key-dependent table.
template <bool Encrypt> void ecb(const KeySchedule& ks, std::uint8_t* data, std::size_t blocks) noexcept {
    if (activeKernel() == Kernel::Avx512) {
        Encrypt ? vbmi::Encrypt(ks, data, data, blocks) : vbmi::Decrypt(ks, data, data, blocks);
        return;
    }
    std::size_t i = 0;
    if (wideKernel()) {
        const std::size_t groups = blocks / wide::Blocks;
        wideGroups<Encrypt>(ks, data, groups);
        i = groups * wide::Blocks;
    }
    countTableRounds(i, blocks);
    for (; i + kLanes <= blocks; i += kLanes) {
        Words lanes[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            lanes[j] = load(data + 16 * (i + j));
        }
        Encrypt ? rounds::encryptRounds<kLanes>(ks, lanes) : rounds::decryptRounds<kLanes>(ks, lanes);
        for (int j = 0; j < kLanes; ++j) {
            store(data + 16 * (i + j), lanes[j]);
        }
    }
    for (; i < blocks; ++i) {
        Words one[1] = {load(data + 16 * i)};
        Encrypt ? rounds::encryptRounds<1>(ks, one) : rounds::decryptRounds<1>(ks, one);
        store(data + 16 * i, one[0]);
    }
}

// C = E(P xor R); R = C. Each block needs the previous one: no interleaving.
void cbcEncrypt(const KeySchedule& ks, std::uint8_t* chain, std::uint8_t* data, std::size_t blocks) noexcept {
    countTableRounds(0, blocks);
    Words state[1] = {load(chain)};
    for (std::size_t i = 0; i < blocks; ++i) {
        state[0] = xorWords(state[0], load(data + 16 * i));
        rounds::encryptRounds<1>(ks, state);
        store(data + 16 * i, state[0]);
    }
    store(chain, state[0]);
}

// P = D(C) xor R; R = C.
void cbcDecrypt(const KeySchedule& ks, std::uint8_t* chain, std::uint8_t* data, std::size_t blocks) noexcept {
    Words previous = load(chain);
    std::size_t i = 0;
    if (wideKernel()) {
        std::uint8_t cipher[16 * kWideBatch];
        while (i + wide::Blocks <= blocks) {
            const std::size_t count = std::min(kWideBatch, blocks - i) / wide::Blocks * wide::Blocks;
            std::uint8_t* block = data + 16 * i;
            std::memcpy(cipher, block, 16 * count);
            wideGroups<false>(ks, block, count / wide::Blocks);
            store(block, xorWords(load(block), previous));
            for (std::size_t j = 1; j < count; ++j) {
                store(block + 16 * j, xorWords(load(block + 16 * j), load(cipher + 16 * (j - 1))));
            }
            previous = load(cipher + 16 * (count - 1));
            i += count;
        }
    }
    countTableRounds(i, blocks);
    for (; i + kLanes <= blocks; i += kLanes) {
        Words cipher[kLanes];
        Words lanes[kLanes];
        for (int j = 0; j < kLanes; ++j) {
            cipher[j] = load(data + 16 * (i + j));
            lanes[j] = cipher[j];
        }
        rounds::decryptRounds<kLanes>(ks, lanes);
        store(data + 16 * i, xorWords(lanes[0], previous));
        for (int j = 1; j < kLanes; ++j) {
            store(data + 16 * (i + j), xorWords(lanes[j], cipher[j - 1]));
        }
        previous = cipher[kLanes - 1];
    }
    for (; i < blocks; ++i) {
        const Words cipher = load(data + 16 * i);
        Words one[1] = {cipher};
        rounds::decryptRounds<1>(ks, one);
        store(data + 16 * i, xorWords(one[0], previous));
        previous = cipher;
    }
    store(chain, previous);
}

// C = P xor E(R); R = C.
void cfbEncrypt(const KeySchedule& ks, std::uint8_t* chain, std::uint8_t* data, std::size_t blocks) noexcept {
    countTableRounds(0, blocks);
    Words state[1] = {load(chain)};
    for (std::size_t i = 0; i < blocks; ++i) {
        rounds::encryptRounds<1>(ks, state);
        state[0] = xorWords(state[0], load(data + 16 * i));
        store(data + 16 * i, state[0]);
    }
    store(chain, state[0]);
}

// P = C xor E(R); R = C. The keystream comes from ciphertext already at hand, so
// the blocks are independent.
void cfbDecrypt(const KeySchedule& ks, std::uint8_t* chain, std::uint8_t* data, std::size_t blocks) noexcept {
    Words previous = load(chain);
    std::size_t i = 0;
    if (wideKernel()) {
        std::uint8_t keystream[16 * kWideBatch];
        while (i + wide::Blocks <= blocks) {
            const std::size_t count = std::min(kWideBatch, blocks - i) / wide::Blocks * wide::Blocks;
            std::uint8_t* block = data + 16 * i;
            store(keystream, previous);
            std::memcpy(keystream + 16, block, 16 * (count - 1));
            previous = load(block + 16 * (count - 1));
            wideGroups<true>(ks, keystream, count / wide::Blocks);
            for (std::size_t j = 0; j < count; ++j) {
                store(block + 16 * j, xorWords(load(block + 16 * j), load(keystream + 16 * j)));
            }
            i += count;
        }
    }
    countTableRounds(i, blocks);
    for (; i + kLanes <= blocks; i += kLanes) {
        Words cipher[kLanes];
        Words lanes[kLanes];
        lanes[0] = previous;
        for (int j = 0; j < kLanes; ++j) {
            cipher[j] = load(data + 16 * (i + j));
            if (j + 1 < kLanes) {
                lanes[j + 1] = cipher[j];
            }
        }
        rounds::encryptRounds<kLanes>(ks, lanes);
        for (int j = 0; j < kLanes; ++j) {
            store(data + 16 * (i + j), xorWords(lanes[j], cipher[j]));
        }
        previous = cipher[kLanes - 1];
    }
    for (; i < blocks; ++i) {
        const Words cipher = load(data + 16 * i);
        Words one[1] = {previous};
        rounds::encryptRounds<1>(ks, one);
        store(data + 16 * i, xorWords(one[0], cipher));
        previous = cipher;
    }
    store(chain, previous);
}

// Out = In xor E(R); R = E(R). The same in both directions.
void ofbCrypt(const KeySchedule& ks, std::uint8_t* chain, std::uint8_t* data, std::size_t blocks) noexcept {
    countTableRounds(0, blocks);
    Words state[1] = {load(chain)};
    for (std::size_t i = 0; i < blocks; ++i) {
        rounds::encryptRounds<1>(ks, state);
        store(data + 16 * i, xorWords(state[0], load(data + 16 * i)));
    }
    store(chain, state[0]);
}

} // namespace

void EncryptBlocks(TCipherMode mode, const KeySchedule& schedule, std::uint8_t* chain, std::uint8_t* data,
                   std::size_t blocks) noexcept {
    switch (mode) {
    case TCipherMode::ECB:
        ecb<true>(schedule, data, blocks);
        return;
    case TCipherMode::CBC:
        cbcEncrypt(schedule, chain, data, blocks);
        return;
    case TCipherMode::CFB:
        cfbEncrypt(schedule, chain, data, blocks);
        return;
    case TCipherMode::OFB:
        ofbCrypt(schedule, chain, data, blocks);
        return;
    }
}

void DecryptBlocks(TCipherMode mode, const KeySchedule& schedule, std::uint8_t* chain, std::uint8_t* data,
                   std::size_t blocks) noexcept {
    switch (mode) {
    case TCipherMode::ECB:
        ecb<false>(schedule, data, blocks);
        return;
    case TCipherMode::CBC:
        cbcDecrypt(schedule, chain, data, blocks);
        return;
    case TCipherMode::CFB:
        cfbDecrypt(schedule, chain, data, blocks);
        return;
    case TCipherMode::OFB:
        ofbCrypt(schedule, chain, data, blocks);
        return;
    }
}

} // namespace velloquin::twofish
