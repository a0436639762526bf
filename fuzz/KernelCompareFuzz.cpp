// SPDX-License-Identifier: GPL-3.0-or-later
// The wide kernels against the one-block code on the same key and blocks:
// every kernel this processor runs must give the same bytes, both ways.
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
    const std::size_t groups = rest.size() / 256;
    if (groups == 0) {
        return 0;
    }
    KeySchedule ks;
    InitKey(ks, keySize, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    const auto* plain = reinterpret_cast<const std::uint8_t*>(rest.data());
    const std::size_t bytes = 256 * groups;

    std::vector<std::uint8_t> expected(bytes);
    for (std::size_t b = 0; b < bytes; b += 16) {
        EncryptBlock(ks, plain + b, expected.data() + b);
    }
    std::vector<std::uint8_t> out(bytes);
    std::vector<std::uint8_t> back(bytes);
    if (vbmi::Available()) {
        vbmi::Encrypt(ks, plain, out.data(), groups);
        if (out != expected) {
            fuzz::fail("the AVX-512 kernel encrypts otherwise than the one-block code");
        }
        vbmi::Decrypt(ks, out.data(), back.data(), groups);
        if (std::memcmp(back.data(), plain, bytes) != 0) {
            fuzz::fail("the AVX-512 kernel does not decrypt what it encrypted");
        }
    }
    if (wide::Available()) {
        for (std::size_t g = 0; g < groups; ++g) {
            wide::Encrypt16(ks, plain + 256 * g, out.data() + 256 * g);
            wide::Decrypt16(ks, out.data() + 256 * g, back.data() + 256 * g);
        }
        if (out != expected) {
            fuzz::fail("the AVX2 kernel encrypts otherwise than the one-block code");
        }
        if (std::memcmp(back.data(), plain, bytes) != 0) {
            fuzz::fail("the AVX2 kernel does not decrypt what it encrypted");
        }
    }
    return 0;
}
