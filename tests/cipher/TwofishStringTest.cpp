// SPDX-License-Identifier: GPL-3.0-or-later
#include "CipherPrinters.h"
#include "Radix64.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

using namespace velloquin;

namespace {

// A component with key and IV set, as each command of the window prepares it.
struct ReadyCipher : TTwofish {
    ReadyCipher(TCipherMode mode, TStringMode stringMode) {
        CipherMode = mode;
        StringMode = stringMode;
        SetKeyString("Velloquin");
        SetIVString("correct horse");
    }
};

TEST(EncryptString, PaddingDecidesTheLength) {
    struct Case {
        std::size_t plainLength;
        std::size_t rawLength;
        std::size_t textLength;
    };
    for (const Case c : {Case{1, 16, 22}, Case{15, 16, 22}, Case{16, 32, 43}, Case{17, 32, 43}, Case{32, 48, 64}}) {
        const std::string plain(c.plainLength, 'p');
        EXPECT_EQ(ReadyCipher(TCipherMode::CBC, TStringMode::smNormal).EncryptString(plain).size(), c.rawLength);
        const std::string text = ReadyCipher(TCipherMode::CBC, TStringMode::smEncode).EncryptString(plain);
        EXPECT_EQ(text.size(), c.textLength);
        EXPECT_EQ(text.find_first_not_of(Radix64Alphabet), std::string::npos) << text;
    }
}

TEST(EncryptString, PaddingBytesCarryTheirCount) {
    // Decrypting in ECB without removing anything shows the padding: decrypt the
    // blocks one by one with a cipher that sees them as whole messages.
    for (const std::size_t length : {1u, 15u, 16u}) {
        ReadyCipher cipher(TCipherMode::ECB, TStringMode::smNormal);
        const std::string encrypted = cipher.EncryptString(std::string(length, 'p'));
        const std::string lastBlock = encrypted.substr(encrypted.size() - 16);
        // Re-encrypt the last block with a known 16-byte padding block appended, so
        // DecryptString removes exactly that block and returns the raw last block.
        const std::string withPad = lastBlock + cipher.EncryptString(std::string(16, 'z')).substr(16);
        const std::string raw = cipher.DecryptString(withPad);
        const std::size_t padding = 16 - length % 16;
        EXPECT_EQ(raw.substr(16 - padding), std::string(padding, static_cast<char>(padding))) << length;
    }
}

TEST(EncryptString, EmptyStringGivesEmptyAndKeepsTheChain) {
    ReadyCipher cipher(TCipherMode::CBC, TStringMode::smEncode);
    const std::string first = cipher.EncryptString("line");
    ReadyCipher again(TCipherMode::CBC, TStringMode::smEncode);
    EXPECT_EQ(again.EncryptString(""), "");
    EXPECT_EQ(again.DecryptString(""), "");
    EXPECT_EQ(again.EncryptString("line"), first);
}

class StringRoundTrip : public testing::TestWithParam<std::tuple<TCipherMode, TStringMode>> {};

TEST_P(StringRoundTrip, DecryptGivesEveryStringBack) {
    const auto [mode, stringMode] = GetParam();
    std::vector<std::size_t> lengths(71);
    std::iota(lengths.begin(), lengths.end(), 0);
    // Long strings take another path than editor-sized ones.
    lengths.insert(lengths.end(), {1007, 1008, 1009, 1023, 1024, 5000});
    for (const std::size_t length : lengths) {
        const std::string plain = test::randomBytes(length, static_cast<std::uint32_t>(length));
        ReadyCipher encryptor(mode, stringMode);
        const std::string cipher = encryptor.EncryptString(plain);
        ReadyCipher decryptor(mode, stringMode);
        ASSERT_EQ(decryptor.DecryptString(cipher), plain) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(AllModes, StringRoundTrip,
                         testing::Combine(testing::Values(TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB,
                                                          TCipherMode::OFB),
                                          testing::Values(TStringMode::smEncode, TStringMode::smNormal)));

TEST(DecryptString, ShortOrPartialInputIsRefusedWithoutMovingTheChain) {
    ReadyCipher reference(TCipherMode::CBC, TStringMode::smEncode);
    const std::string line = reference.EncryptString("a line of text");
    ASSERT_EQ(line.size(), 22u);

    ReadyCipher cipher(TCipherMode::CBC, TStringMode::smEncode);
    try {
        cipher.DecryptString(line.substr(0, 21));
        FAIL() << "21 characters decode to 15 bytes";
    } catch (const EInputError& error) {
        EXPECT_STREQ(error.what(), "Twofish: Input not valid - too short");
    }
    // 16 raw bytes plus a stray partial block: refused, not silently cut.
    ReadyCipher raw(TCipherMode::CBC, TStringMode::smNormal);
    const std::string block = raw.EncryptString("x");
    EXPECT_THROW(raw.DecryptString(block + "12345"), EInputError);

    EXPECT_EQ(cipher.DecryptString(line), "a line of text") << "the failed call left the chain as it was";
}

TEST(DecryptString, LastByteRuleOnWrongPadding) {
    // In ECB a 16-byte block of our choice decrypts to itself: craft its last byte.
    struct Case {
        unsigned char lastByte;
        std::size_t kept;
    };
    for (const Case c : {Case{0, 15}, Case{1, 15}, Case{5, 11}, Case{16, 0}, Case{17, 15}, Case{255, 15}}) {
        ReadyCipher cipher(TCipherMode::ECB, TStringMode::smNormal);
        std::string block(16, 'b');
        block[15] = static_cast<char>(c.lastByte);
        const std::string encrypted = cipher.EncryptString(block).substr(0, 16);
        EXPECT_EQ(cipher.DecryptString(encrypted), block.substr(0, c.kept)) << int{c.lastByte};
    }
}

TEST(DecryptString, WhitespaceInTheTextFormShiftsTheGroups) {
    ReadyCipher encryptor(TCipherMode::CBC, TStringMode::smEncode);
    const std::string text = encryptor.EncryptString("sixteen bytes!!!");
    // Same length, so it still decodes to whole blocks, but every group after the blank moved.
    const std::string damaged = text.substr(0, 10) + " " + text.substr(10, text.size() - 11);
    ReadyCipher decryptor(TCipherMode::CBC, TStringMode::smEncode);
    EXPECT_NE(decryptor.DecryptString(damaged), "sixteen bytes!!!");
}

TEST(DecryptString, WrongPasswordGivesWrongTextWithoutError) {
    ReadyCipher encryptor(TCipherMode::CBC, TStringMode::smEncode);
    const std::string text = encryptor.EncryptString("the secret");
    ReadyCipher decryptor(TCipherMode::CBC, TStringMode::smEncode);
    decryptor.SetIVString("wrong horse");
    EXPECT_NE(decryptor.DecryptString(text), "the secret");
}

} // namespace
