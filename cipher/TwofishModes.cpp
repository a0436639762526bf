// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishModes.h"

#include "TwofishKernel.h"
#include "TwofishRounds.h"
#include "TwofishVbmi.h"
#include "TwofishWide.h"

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

// Sixteen independent blocks, in place, with the active wide kernel.
void encrypt16(const KeySchedule& ks, std::uint8_t* blocks) noexcept {
    activeKernel() == Kernel::Avx512 ? vbmi::Encrypt(ks, blocks, blocks, 1) : wide::Encrypt16(ks, blocks, blocks);
}

void decrypt16(const KeySchedule& ks, std::uint8_t* blocks) noexcept {
    activeKernel() == Kernel::Avx512 ? vbmi::Decrypt(ks, blocks, blocks, 1) : wide::Decrypt16(ks, blocks, blocks);
}

template <bool Encrypt> void ecb(const KeySchedule& ks, std::uint8_t* data, std::size_t blocks) noexcept {
    std::size_t i = 0;
    if (activeKernel() == Kernel::Avx512) {
        // All groups in one call: the S-boxes go into registers once.
        const std::size_t groups = blocks / vbmi::Blocks;
        Encrypt ? vbmi::Encrypt(ks, data, data, groups) : vbmi::Decrypt(ks, data, data, groups);
        i = groups * vbmi::Blocks;
    } else if (activeKernel() == Kernel::Avx2) {
        for (; i + wide::Blocks <= blocks; i += wide::Blocks) {
            std::uint8_t* group = data + 16 * i;
            Encrypt ? wide::Encrypt16(ks, group, group) : wide::Decrypt16(ks, group, group);
        }
    }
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
        std::uint8_t cipher[16 * wide::Blocks];
        for (; i + wide::Blocks <= blocks; i += wide::Blocks) {
            std::uint8_t* block = data + 16 * i;
            std::memcpy(cipher, block, sizeof cipher);
            decrypt16(ks, block);
            store(block, xorWords(load(block), previous));
            for (std::size_t j = 1; j < wide::Blocks; ++j) {
                store(block + 16 * j, xorWords(load(block + 16 * j), load(cipher + 16 * (j - 1))));
            }
            previous = load(cipher + 16 * (wide::Blocks - 1));
        }
    }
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
        std::uint8_t keystream[16 * wide::Blocks];
        for (; i + wide::Blocks <= blocks; i += wide::Blocks) {
            std::uint8_t* block = data + 16 * i;
            store(keystream, previous);
            std::memcpy(keystream + 16, block, 16 * (wide::Blocks - 1));
            previous = load(block + 16 * (wide::Blocks - 1));
            encrypt16(ks, keystream);
            for (std::size_t j = 0; j < wide::Blocks; ++j) {
                store(block + 16 * j, xorWords(load(block + 16 * j), load(keystream + 16 * j)));
            }
        }
    }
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
