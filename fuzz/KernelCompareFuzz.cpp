// SPDX-License-Identifier: GPL-3.0-or-later
// The wide kernels against the one-block code on the same key and blocks:
// every kernel this processor runs must give the same bytes, both ways; the
// AVX-512 kernel also for a short last group, and its key schedule must equal
// the table one.
#include "FuzzInput.h"
#include "TwofishKeySchedule.h"
#include "TwofishVbmi.h"
#include "TwofishWide.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    using namespace velloquin::twofish;
    fuzz::FuzzInput input(data, size);
    const auto keySize = static_cast<TKeySize>(input.byte() % 3);
    const std::string_view key = input.shortString(32);
    const std::string_view rest = input.rest();
    const std::size_t blocks = rest.size() / 16;
    KeySchedule ks;
    InitKeyWithTables(ks, keySize, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    if (vbmi::Available()) {
        KeySchedule inRegisters;
        vbmi::InitKey(inRegisters, keySize, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
        if (inRegisters.SBoxKeys != ks.SBoxKeys || inRegisters.SubKeys != ks.SubKeys ||
            inRegisters.KeyedSBoxes != ks.KeyedSBoxes) {
            fuzz::fail("the key schedule in registers differs from the table one");
        }
    }
    if (blocks == 0) {
        return 0;
    }
    const auto* plain = reinterpret_cast<const std::uint8_t*>(rest.data());
    const std::size_t bytes = 16 * blocks;
    const std::size_t groups = blocks / wide::Blocks;

    std::vector<std::uint8_t> expected(bytes);
    for (std::size_t b = 0; b < bytes; b += 16) {
        EncryptBlock(ks, plain + b, expected.data() + b);
    }
    std::vector<std::uint8_t> out(bytes);
    std::vector<std::uint8_t> back(bytes);
    if (vbmi::Available()) {
        vbmi::Encrypt(ks, plain, out.data(), blocks);
        if (out != expected) {
            fuzz::fail("the AVX-512 kernel encrypts otherwise than the one-block code");
        }
        vbmi::Decrypt(ks, out.data(), back.data(), blocks);
        if (std::memcmp(back.data(), plain, bytes) != 0) {
            fuzz::fail("the AVX-512 kernel does not decrypt what it encrypted");
        }
    }
    if (wide::Available() && groups > 0) {
        const std::size_t groupBytes = 256 * groups;
        for (std::size_t g = 0; g < groups; ++g) {
            wide::Encrypt16(ks, plain + 256 * g, out.data() + 256 * g);
            wide::Decrypt16(ks, out.data() + 256 * g, back.data() + 256 * g);
        }
        if (std::memcmp(out.data(), expected.data(), groupBytes) != 0) {
            fuzz::fail("the AVX2 kernel encrypts otherwise than the one-block code");
        }
        if (std::memcmp(back.data(), plain, groupBytes) != 0) {
            fuzz::fail("the AVX2 kernel does not decrypt what it encrypted");
        }
    }
    return 0;
}
