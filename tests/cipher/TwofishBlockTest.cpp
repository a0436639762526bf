// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "TwofishKeySchedule.h"

#include <gtest/gtest.h>
#include <sstream>

using namespace velloquin;
using velloquin::test::fromHex;
using velloquin::test::toHex;

namespace {

// Any size other than 128 or 192 is treated as 256.
TKeySize keySizeOf(int bits) {
    return bits == 128 ? TKeySize::Small128 : bits == 192 ? TKeySize::Med192 : TKeySize::Large256;
}

// Each call builds a fresh key schedule from the key bytes; plain must hold at least 16 bytes.
std::string encryptBlock(TKeySize keySize, const std::string& key, const std::string& plain) {
    twofish::KeySchedule schedule;
    twofish::InitKey(schedule, keySize, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    std::string cipher(16, '\0');
    twofish::EncryptBlock(schedule, reinterpret_cast<const std::uint8_t*>(plain.data()),
                          reinterpret_cast<std::uint8_t*>(cipher.data()));
    return cipher;
}

std::string decryptBlock(TKeySize keySize, const std::string& key, const std::string& cipher) {
    twofish::KeySchedule schedule;
    twofish::InitKey(schedule, keySize, reinterpret_cast<const std::uint8_t*>(key.data()), key.size());
    std::string plain(16, '\0');
    twofish::DecryptBlock(schedule, reinterpret_cast<const std::uint8_t*>(cipher.data()),
                          reinterpret_cast<std::uint8_t*>(plain.data()));
    return plain;
}

class KnownAnswer : public testing::TestWithParam<std::string> {};

// Each line of the data file: "zero BITS CT" or "chain BITS STEP CT".
TEST_P(KnownAnswer, IsReproduced) {
    std::istringstream fields(GetParam());
    std::string kind;
    int bits = 0;
    int steps = 1;
    std::string expected;
    fields >> kind >> bits;
    // A "zero" line encrypts the zero block under the all-zero key once; a "chain" line repeats up
    // to STEP times.
    if (kind == "chain") {
        fields >> steps;
    }
    fields >> expected;
    const TKeySize keySize = keySizeOf(bits);
    const std::size_t keyBytes = static_cast<std::size_t>(bits) / 8;

    std::string key(keyBytes, '\0');
    std::string plain(16, '\0');
    std::string cipher = encryptBlock(keySize, key, plain);
    // At each step the new key is the first keyBytes of the previous plain block followed by the
    // previous key, and the previous cipher becomes the plain block. For 128 bits the key is just
    // the old plain block; for 192 it is those 16 bytes plus the old key's first 8.
    for (int step = 2; step <= steps; ++step) {
        key = (plain + key).substr(0, keyBytes);
        plain = cipher;
        cipher = encryptBlock(keySize, key, plain);
    }
    EXPECT_EQ(toHex(cipher), expected);
    // Decrypting the last block under the last key must give back the last plain block.
    EXPECT_EQ(toHex(decryptBlock(keySize, key, cipher)), toHex(plain));
}

// Every line of the data file becomes its own test case.
INSTANTIATE_TEST_SUITE_P(TwofishPaper, KnownAnswer,
                         testing::ValuesIn(velloquin::test::readDataLines("twofish_known_answers.txt")));

// A one-byte key encrypts exactly like that byte followed by 15 zero bytes.
TEST(KeyString, ShortKeysAreExtendedWithZeroBytes) {
    const std::string block = fromHex("00112233445566778899AABBCCDDEEFF");
    EXPECT_EQ(encryptBlock(TKeySize::Small128, "K", block),
              encryptBlock(TKeySize::Small128, std::string("K") + std::string(15, '\0'), block));
}

// Key bytes beyond the key size are ignored: 16 count for 128 bits, 24 for 192 and 32 for 256.
TEST(KeyString, OnlyTheBytesOfTheKeyLengthCount) {
    const std::string block = velloquin::test::randomBytes(16, 1);
    const std::string shared = velloquin::test::randomBytes(32, 2);
    struct Case {
        TKeySize keySize;
        std::size_t counted;
    };
    for (const Case c : {Case{TKeySize::Small128, 16}, Case{TKeySize::Med192, 24}, Case{TKeySize::Large256, 32}}) {
        const std::string prefix = shared.substr(0, c.counted);
        // The long key is filled up to 156 bytes, the longest key SetKeyString accepts.
        const std::string longKey = prefix + velloquin::test::randomBytes(156 - c.counted, 3);
        EXPECT_EQ(encryptBlock(c.keySize, prefix + "x", block), encryptBlock(c.keySize, longKey, block));
        // The byte just past the counted ones no longer matters, the last counted one does.
        std::string changed = prefix;
        // Flipping the low bit of the last counted byte must change the output.
        changed.back() ^= 1;
        EXPECT_NE(encryptBlock(c.keySize, prefix, block), encryptBlock(c.keySize, changed, block));
    }
}

} // namespace
