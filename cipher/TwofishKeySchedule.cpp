// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishKeySchedule.h"

#include "SecureWipe.h"
#include "TablePathCount.h"
#include "TwofishKernel.h"
#include "TwofishRounds.h"
#include "TwofishTables.h"
#include "TwofishVbmi.h"

#include <bit>

namespace velloquin::twofish {

namespace {

using Permutation = const std::array<std::uint8_t, 256>*;

// The q permutation each byte of h passes through, layer by layer from the
// outermost (used only with 256-bit keys) inwards; the MDS tables hold the
// final layer.
// clang-format off
// Layer order and choice of q0/q1 as in the Twofish paper, section 4.3.2.
constexpr Permutation kLayers[4][4] = {
    {&Q1, &Q0, &Q0, &Q1}, // key word 3, 256-bit keys only
    {&Q1, &Q1, &Q0, &Q0}, // key word 2, 192 and 256 bits
    {&Q0, &Q1, &Q0, &Q1}, // key word 1
    {&Q0, &Q0, &Q1, &Q1}, // key word 0
};
// clang-format on

std::uint8_t byteOf(std::uint32_t word, int index) {
    return static_cast<std::uint8_t>(word >> (8 * index));
}

// Byte `index` of h's input after its q layers, before the MDS multiplication.
// `keyWords` holds k words; word k-1 is xor-ed in first.
std::uint8_t hByte(int index, std::uint8_t x, const std::uint32_t* keyWords, int k) {
    for (int layer = 4 - k; layer < 4; ++layer) {
        const int keyWord = 3 - layer;
        x = static_cast<std::uint8_t>((*kLayers[layer][index])[x] ^ byteOf(keyWords[keyWord], index));
    }
    return x;
}

std::uint32_t h(std::uint32_t x, const std::uint32_t* keyWords, int k) {
    std::uint32_t result = 0;
    for (int index = 0; index < 4; ++index) {
        result ^= MDSTables[index][hByte(index, byteOf(x, index), keyWords, k)];
    }
    return result;
}

// One step of the Reed-Solomon remainder over GF(2^8) with the generator
// polynomial x^8+x^6+x^3+x^2+1. The reductions are masks, not branches on
// key bits.
std::uint32_t rsStep(std::uint32_t r) {
    const std::uint32_t b = r >> 24;
    const std::uint32_t g2 = ((b << 1) ^ ((0u - (b >> 7)) & 0x14D)) & 0xFF;
    const std::uint32_t g3 = ((b >> 1) ^ ((0u - (b & 1)) & 0xA6)) ^ g2;
    return (r << 8) ^ (g3 << 24) ^ (g2 << 16) ^ (g3 << 8) ^ b;
}

std::uint32_t reedSolomon(std::uint32_t even, std::uint32_t odd) {
    std::uint32_t r = odd;
    for (int i = 0; i < 4; ++i) {
        r = rsStep(r);
    }
    r ^= even;
    for (int i = 0; i < 4; ++i) {
        r = rsStep(r);
    }
    return r;
}

int keyLengthBits(TKeySize keySize) {
    switch (keySize) {
    case TKeySize::Med192:
        return 192;
    case TKeySize::Large256:
        return 256;
    case TKeySize::Small128:
        break;
    }
    return 128;
}

} // namespace

int PrepareKeyWords(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length,
                    std::uint32_t (&even)[4], std::uint32_t (&odd)[4]) noexcept {
    std::uint8_t keyBlock[32] = {};
    std::memcpy(keyBlock, key, length < sizeof keyBlock ? length : sizeof keyBlock);

    schedule.KeyLengthBits = keyLengthBits(keySize);
    const int k = schedule.KeyLengthBits / 64;
    for (int i = 0; i < 4; ++i) {
        even[i] = 0;
        odd[i] = 0;
        schedule.SBoxKeys[static_cast<std::size_t>(i)] = 0;
    }
    for (int i = 0; i < k; ++i) {
        even[i] = rounds::loadWord(keyBlock + 8 * i);
        odd[i] = rounds::loadWord(keyBlock + 8 * i + 4);
        schedule.SBoxKeys[static_cast<std::size_t>(k - 1 - i)] = reedSolomon(even[i], odd[i]);
    }
    secureWipe(keyBlock, sizeof keyBlock);
    return k;
}

void InitKey(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length) {
    if (activeKernel() == Kernel::Avx512) {
        vbmi::InitKey(schedule, keySize, key, length);
    } else {
        InitKeyWithTables(schedule, keySize, key, length);
    }
}

void InitKeyWithTables(KeySchedule& schedule, TKeySize keySize, const std::uint8_t* key, std::size_t length) {
    CountTablePathCall();
    std::uint32_t even[4];
    std::uint32_t odd[4];
    const int k = PrepareKeyWords(schedule, keySize, key, length, even, odd);

    constexpr std::uint32_t rho = 0x01010101;
    for (std::uint32_t i = 0; i < 20; ++i) {
        const std::uint32_t a = h(2 * i * rho, even, k);
        const std::uint32_t b = std::rotl(h((2 * i + 1) * rho, odd, k), 8);
        schedule.SubKeys[2 * i] = a + b;
        schedule.SubKeys[2 * i + 1] = std::rotl(a + 2 * b, 9);
    }

    for (int index = 0; index < 4; ++index) {
        for (int x = 0; x < 256; ++x) {
            schedule.KeyedSBoxes[index][x] =
                MDSTables[index][hByte(index, static_cast<std::uint8_t>(x), schedule.SBoxKeys.data(), k)];
        }
    }

    secureWipe(even, sizeof even);
    secureWipe(odd, sizeof odd);
}

void EncryptBlock(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) noexcept {
    CountTablePathCall();
    rounds::Words block[1] = {rounds::load(in)};
    rounds::encryptRounds<1>(schedule, block);
    rounds::store(out, block[0]);
}

void DecryptBlock(const KeySchedule& schedule, const std::uint8_t* in, std::uint8_t* out) noexcept {
    CountTablePathCall();
    rounds::Words block[1] = {rounds::load(in)};
    rounds::decryptRounds<1>(schedule, block);
    rounds::store(out, block[0]);
}

} // namespace velloquin::twofish
