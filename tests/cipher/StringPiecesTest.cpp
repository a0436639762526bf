// SPDX-License-Identifier: GPL-3.0-or-later
// Strings encrypted and decrypted a piece at a time give exactly what the
// whole-string operations give, chain included, for lengths around every
// border of blocks, radix-64 groups and the pieces' own chunks.

#include "StringPieces.h"

#include "CipherPrinters.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <gtest/gtest.h>

using namespace velloquin;

namespace {

// Both key and IV are set, so two instances in the same mode start at the same point of the chain
// and stay in step when given the same strings.
struct ReadyCipher : TTwofish {
    explicit ReadyCipher(TCipherMode mode) {
        CipherMode = mode;
        SetKeyString("Velloquin");
        SetIVString("correct horse");
    }
};

// The strings a hidden message is made of, one chain through all of them.
std::vector<std::string> strings() {
    std::vector<std::string> result;
    // The lengths sit just below, on and just above several sizes, from 16-byte blocks upward;
    // 200000 spans several of the larger ones.
    for (const std::size_t length :
         {0UL, 1UL, 15UL, 16UL, 17UL, 47UL, 48UL, 49UL, 49151UL, 49152UL, 49153UL, 49167UL, 49168UL, 200000UL}) {
        // The seed is the length, so runs repeat exactly.
        result.push_back(test::randomBytes(length, static_cast<unsigned>(length)));
    }
    return result;
}

// The last piece may be shorter than the others; an empty string feeds nothing, so only End() is
// exercised for it.
void piecewise(std::string_view whole, std::size_t piece, const std::function<void(std::string_view)>& feed) {
    for (std::size_t at = 0; at < whole.size(); at += piece) {
        feed(whole.substr(at, piece));
    }
}

// One encryptor and one whole-string cipher are used for all strings, so each comparison also
// checks that the chain carries over between strings.
TEST(StringPieces, EncryptLikeTheWholeStringInEveryMode) {
    for (const TCipherMode mode : {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
        for (const std::size_t piece : {1UL, 7UL, 4096UL, 100000UL}) {
            ReadyCipher whole(mode);
            ReadyCipher pieces(mode);
            std::string text;
            // The sink appends output as it comes; text is cleared before each string.
            TStringEncryptor encryptor(pieces, [&](std::string_view chunk) { text += chunk; });
            for (const std::string& plain : strings()) {
                // One-byte pieces are not tried on strings longer than 50000 bytes.
                if (piece == 1 && plain.size() > 50000) {
                    continue;
                }
                text.clear();
                piecewise(plain, piece, [&](std::string_view bytes) { encryptor.Feed(bytes); });
                encryptor.End();
                // ASSERT stops at the first mismatch, since every later string would differ
                // through the chain anyway.
                ASSERT_EQ(text, whole.EncryptString(plain))
                    << testing::PrintToString(mode) << " length " << plain.size() << " pieces " << piece;
            }
        }
    }
}

TEST(StringPieces, DecryptLikeTheWholeStringInEveryMode) {
    for (const TCipherMode mode : {TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB}) {
        for (const std::size_t piece : {3UL, 64UL, 65537UL}) {
            ReadyCipher encrypting(mode);
            ReadyCipher pieces(mode);
            std::string plain;
            TStringDecryptor decryptor(pieces, [&](std::string_view bytes) { plain += bytes; });
            for (const std::string& original : strings()) {
                // The encrypting cipher and the decryptor advance the chain in step, string by
                // string.
                const std::string text = encrypting.EncryptString(original);
                plain.clear();
                piecewise(text, piece, [&](std::string_view chars) { decryptor.Feed(chars); });
                decryptor.End();
                ASSERT_EQ(plain, original)
                    << testing::PrintToString(mode) << " length " << original.size() << " pieces " << piece;
            }
        }
    }
}

TEST(StringPieces, DecryptRefusesWhatDecryptStringRefuses) {
    struct Case {
        std::string text;
        const char* message;
    };
    // block is the text of a single block; adding "AB" gives a length that is not a whole number
    // of blocks.
    const std::string block = ReadyCipher(TCipherMode::CBC).EncryptString("fifteen chars..");
    // Cutting three characters from a long text also leaves a partial block, but only at the very
    // end.
    const std::string long_ = ReadyCipher(TCipherMode::CBC).EncryptString(std::string(100000, 'x'));
    for (const Case& c :
         {Case{"short", "Twofish: Input not valid - too short"},
          Case{block + "AB", "Twofish: Input not valid - not a whole number of 16-byte blocks"},
          Case{long_.substr(0, long_.size() - 3), "Twofish: Input not valid - not a whole number of 16-byte blocks"}}) {
        ReadyCipher whole(TCipherMode::CBC);
        std::string wholeMessage;
        try {
            // wholeMessage stays empty if the whole-string call does not throw, and the comparison
            // below then fails.
            whole.DecryptString(c.text);
        } catch (const EInputError& error) {
            wholeMessage = error.what();
        }
        ReadyCipher pieces(TCipherMode::CBC);
        TStringDecryptor decryptor(pieces, [](std::string_view) {});
        // All text is fed at once; the error is expected from End(), not from Feed.
        decryptor.Feed(c.text);
        try {
            decryptor.End();
            ADD_FAILURE() << "no error for " << c.text.size() << " characters";
        } catch (const EInputError& error) {
            EXPECT_EQ(std::string(error.what()), wholeMessage);
            // rfind with position 0 is 0 only when the message starts with the expected text.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0U) << error.what();
        }
    }
}

} // namespace
