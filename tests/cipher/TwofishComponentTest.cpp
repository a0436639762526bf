// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestSupport.h"
#include "Twofish.h"

#include <gtest/gtest.h>

using namespace velloquin;
using velloquin::test::toHex;

namespace {

constexpr TCipherMode kAllModes[] = {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB};

// Returns the EKeyError message, or a fixed text when nothing throws; any other exception leaves
// the lambda and fails the test.
template <typename Operation> std::string errorOf(Operation&& operation) {
    try {
        operation();
    } catch (const EKeyError& error) {
        return error.what();
    }
    return "no EKeyError";
}

// Every operation must refuse to run without a key, or without an IV in a chaining mode.
TEST(KeyAndIVChecks, EveryOperationRefusesWithoutKeyOrIV) {
    // A real input file lets the file operations reach their key checks; the output file must
    // never be created.
    test::TemporaryFolder folder;
    test::writeFile(folder / "in", "data");
    const std::string in = (folder / "in").string();
    const std::string out = (folder / "out").string();

    for (const TCipherMode mode : kAllModes) {
        TTwofish cipher;
        cipher.CipherMode = mode;
        const auto checkAll = [&](const std::string& expected) {
            EXPECT_EQ(errorOf([&] { cipher.EncryptString("x"); }), expected);
            EXPECT_EQ(errorOf([&] { cipher.DecryptString("x"); }), expected);
            EXPECT_EQ(errorOf([&] { cipher.EncryptFile(in, out); }), expected);
            EXPECT_EQ(errorOf([&] { cipher.DecryptFile(in, out); }), expected);
        };
        checkAll("Twofish: Key not set");
        cipher.SetIVString("iv only");
        // An IV alone is not enough: the missing key is reported first.
        checkAll("Twofish: Key not set");

        // Burn clears the IV as well, so only the key is set from here on.
        cipher.Burn();
        cipher.SetKeyString("key");
        if (mode == TCipherMode::ECB) {
            // ECB needs no IV and works with the key alone.
            EXPECT_EQ(cipher.DecryptString(cipher.EncryptString("x")), "x");
        } else {
            checkAll("Twofish: IV not set");
        }
        // An empty IV still counts as set. Setting it again before decrypting restarts the chain,
        // so decryption starts where encryption started.
        cipher.SetIVString("");
        const std::string encrypted = cipher.EncryptString("x");
        cipher.SetIVString("");
        EXPECT_EQ(cipher.DecryptString(encrypted), "x") << "the empty IV counts as set";

        cipher.Burn();
        checkAll("Twofish: Key not set");
        // None of the refused file operations created the output file.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(KeyAndIVChecks, KeyLengthLimits) {
    TTwofish cipher;
    EXPECT_EQ(errorOf([&] { cipher.SetKeyString(""); }), "Twofish: Key must be between 1 and 156 bytes");
    EXPECT_EQ(errorOf([&] { cipher.SetKeyString(std::string(157, 'k')); }),
              "Twofish: Key must be between 1 and 156 bytes");
    // A rejected key leaves a fresh cipher without a key.
    EXPECT_FALSE(cipher.KeySet());
    EXPECT_NO_THROW(cipher.SetKeyString("k"));
    EXPECT_NO_THROW(cipher.SetKeyString(std::string(156, 'k')));
}

// A rejected key keeps the earlier key schedule, so output stays the same.
TEST(KeyAndIVChecks, BadKeyLeavesThePreviousKeyInForce) {
    TTwofish cipher;
    cipher.StringMode = TStringMode::smNormal;
    cipher.SetKeyString("first key");
    const std::string before = cipher.EncryptString("block");
    EXPECT_THROW(cipher.SetKeyString(""), EKeyError);
    EXPECT_EQ(cipher.EncryptString("block"), before);
}

TEST(InitialisationVector, FoldsEveryByteOntoSixteen) {
    // Encrypting a zero block in OFB right after SetIVString yields E(IV), so
    // the IV can be observed through the ECB encryption of candidate IVs.
    const auto ofbKeystream = [](const std::string& iv) {
        TTwofish cipher;
        cipher.CipherMode = TCipherMode::OFB;
        cipher.StringMode = TStringMode::smNormal;
        cipher.SetKeyString("key");
        cipher.SetIVString(iv);
        return cipher.EncryptString(std::string(16, '\0')).substr(0, 16);
    };
    const auto ecbOf = [](const std::string& block) {
        TTwofish cipher;
        cipher.StringMode = TStringMode::smNormal;
        cipher.SetKeyString("key");
        return cipher.EncryptString(block).substr(0, 16);
    };
    // An empty IV folds to the zero block.
    EXPECT_EQ(toHex(ofbKeystream("")), toHex(ecbOf(std::string(16, '\0'))));
    // A short IV is extended with zero bytes.
    EXPECT_EQ(toHex(ofbKeystream("abc")), toHex(ecbOf(std::string("abc") + std::string(13, '\0'))));
    // Two equal halves cancel out; a third 16 bytes fold onto the first.
    EXPECT_EQ(toHex(ofbKeystream(std::string(32, 'q'))), toHex(ecbOf(std::string(16, '\0'))));
    // Byte 0 ('a') and byte 32 ('c') both fold onto position 0, giving 'a' ^ 'c'; every other
    // position stays zero.
    std::string folded(16, '\0');
    folded[0] = 'a' ^ 'c';
    EXPECT_EQ(toHex(ofbKeystream(std::string("a") + std::string(15, '\0') + std::string(16, '\0') + "c")),
              toHex(ecbOf(folded)));
}

// In each chaining mode, the second string's output depends on whether another string came first;
// setting the IV again restarts the chain.
TEST(Chaining, StringsContinueTheChainUntilTheIVIsSetAgain) {
    for (const TCipherMode mode : {TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
        TTwofish cipher;
        cipher.CipherMode = mode;
        cipher.SetKeyString("Velloquin");
        cipher.SetIVString("password");
        const std::string alone = cipher.EncryptString("second message");

        cipher.SetIVString("password");
        cipher.EncryptString("first message");
        EXPECT_NE(cipher.EncryptString("second message"), alone);
        // An empty string encrypts to empty text and does not advance the chain.
        EXPECT_EQ(cipher.EncryptString(""), "") << "an empty string leaves the chain alone";

        cipher.SetIVString("password");
        EXPECT_EQ(cipher.EncryptString("second message"), alone);
    }
}

// Burn clears the key and IV but keeps the mode, key size and string mode, so setting the same key
// and IV again reproduces the earlier output.
TEST(Chaining, BurnKeepsTheProperties) {
    TTwofish cipher;
    cipher.CipherMode = TCipherMode::CFB;
    cipher.KeySize = TKeySize::Large256;
    cipher.StringMode = TStringMode::smNormal;
    cipher.SetKeyString("key");
    cipher.SetIVString("iv");
    const std::string before = cipher.EncryptString("text");

    cipher.Burn();
    EXPECT_FALSE(cipher.KeySet());
    EXPECT_FALSE(cipher.IVSet());
    EXPECT_EQ(cipher.CipherMode, TCipherMode::CFB);
    EXPECT_EQ(cipher.KeySize, TKeySize::Large256);
    EXPECT_EQ(cipher.StringMode, TStringMode::smNormal);
    cipher.SetKeyString("key");
    cipher.SetIVString("iv");
    EXPECT_EQ(cipher.EncryptString("text"), before);
}

// KeySize is read only when SetKeyString runs: changing it alone leaves the current key schedule,
// and setting the key again applies it.
TEST(Chaining, KeySizeCountsOnlyWhenTheKeyIsSet) {
    TTwofish cipher;
    cipher.SetKeyString("key");
    const std::string small = cipher.EncryptString("text");
    cipher.KeySize = TKeySize::Large256;
    EXPECT_EQ(cipher.EncryptString("text"), small);
    cipher.SetKeyString("key");
    EXPECT_NE(cipher.EncryptString("text"), small);
}

} // namespace
