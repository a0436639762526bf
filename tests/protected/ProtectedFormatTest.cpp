// SPDX-License-Identifier: GPL-3.0-or-later
#include "CipherErrors.h"
#include "InputFile.h"
#include "PasswordStrength.h"
#include "ProtectedFile.h"
#include "ProtectedStream.h"
#include "ProtectedText.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

using namespace velloquin;
using namespace velloquin::protected_format;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

// Cheap enough for hundreds of derivations; the format is the same at any cost.
constexpr Argon2Cost kTestCost{1024, 1, 1};

std::string seal(std::string_view plain, std::string_view password = "right password") {
    std::string out;
    ProtectedWriter writer(
        password, StreamUse::File,
        [&out](std::span<const std::uint8_t> bytes) {
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        },
        kTestCost);
    writer.write({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    writer.finish();
    return out;
}

// Feeds `sealed` in pieces of `piece` bytes, so that chunk borders fall inside writes.
std::string open(std::string_view sealed, std::string_view password = "right password", std::size_t piece = 70000) {
    std::string out;
    ProtectedReader reader(password, StreamUse::File, [&out](std::span<const std::uint8_t> bytes) {
        out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    for (std::size_t at = 0; at < sealed.size(); at += piece) {
        const std::string_view part = sealed.substr(at, piece);
        reader.write({reinterpret_cast<const std::uint8_t*>(part.data()), part.size()});
    }
    reader.finish();
    return out;
}

std::size_t sealedSize(std::size_t plain) {
    const std::size_t chunks = plain == 0 ? 1 : (plain + kChunkSize - 1) / kChunkSize;
    return kHeaderSize + plain + chunks * kTagSize;
}

constexpr std::size_t kEdgeSizes[] = {0,
                                      1,
                                      15,
                                      16,
                                      17,
                                      kChunkSize - 1,
                                      kChunkSize,
                                      kChunkSize + 1,
                                      3 * 1024 * 1024 + 5,
                                      kChunksPerBatch* kChunkSize,
                                      kChunksPerBatch* kChunkSize + 1,
                                      2 * kChunksPerBatch* kChunkSize,
                                      3 * kChunksPerBatch* kChunkSize + 17};

TEST(ProtectedStream, EverySizeAtTheChunkEdgesComesBackWhole) {
    for (const std::size_t size : kEdgeSizes) {
        SCOPED_TRACE(size);
        const std::string plain = test::randomBytes(size, static_cast<std::uint32_t>(size));
        const std::string sealed = seal(plain);
        EXPECT_EQ(sealed.size(), sealedSize(size));
        EXPECT_EQ(open(sealed), plain);
        EXPECT_EQ(open(sealed, "right password", 1), plain) << "fed a byte at a time";
    }
}

TEST(ProtectedStream, TheHeaderCarriesTheCostAndTwoEncryptionsDiffer) {
    const std::string first = seal("the same input");
    const std::string second = seal("the same input");
    EXPECT_NE(first, second);
    EXPECT_NE(first.substr(24, kSaltSize), second.substr(24, kSaltSize)) << "a fresh salt each time";
    const auto header = parseHeader(
        std::span<const std::uint8_t, kHeaderSize>(reinterpret_cast<const std::uint8_t*>(first.data()), kHeaderSize));
    EXPECT_EQ(header.cost, kTestCost);
    EXPECT_EQ(first.substr(0, 12), std::string("\x89VLQ\r\n\x1a\n\x02\x01\0\0", 12));
}

std::string withCost(std::string sealed, std::uint32_t memoryKiB, std::uint32_t passes, std::uint32_t lanes = 1) {
    for (int i = 0; i < 4; ++i) {
        sealed[12 + i] = static_cast<char>(memoryKiB >> (8 * i));
        sealed[16 + i] = static_cast<char>(passes >> (8 * i));
        sealed[20 + i] = static_cast<char>(lanes >> (8 * i));
    }
    return sealed;
}

struct Damage {
    const char* name;
    std::string (*apply)(const std::string& sealed, const std::string& other);
};

// Three chunks, the last one short, and a second file under the same password.
const Damage kDamages[] = {
    {"cut in the middle of a chunk",
     [](const std::string& s, const std::string&) {
         return s.substr(0, s.size() - 100);
     }},
    {"cut at a chunk border",
     [](const std::string& s, const std::string&) {
         return s.substr(0, kHeaderSize + 2 * kSealedChunkSize);
     }},
    {"cut to the header",
     [](const std::string& s, const std::string&) {
         return s.substr(0, kHeaderSize);
     }},
    {"cut inside the header",
     [](const std::string& s, const std::string&) {
         return s.substr(0, 20);
     }},
    {"a byte appended",
     [](const std::string& s, const std::string&) {
         return s + "x";
     }},
    {"a whole chunk appended",
     [](const std::string& s, const std::string&) {
         return s + s.substr(kHeaderSize, kSealedChunkSize);
     }},
    {"two chunks swapped",
     [](const std::string& s, const std::string&) {
         return s.substr(0, kHeaderSize) + s.substr(kHeaderSize + kSealedChunkSize, kSealedChunkSize) +
                s.substr(kHeaderSize, kSealedChunkSize) + s.substr(kHeaderSize + 2 * kSealedChunkSize);
     }},
    {"the header of another file",
     [](const std::string& s, const std::string& other) {
         return other.substr(0, kHeaderSize) + s.substr(kHeaderSize);
     }},
};

TEST(ProtectedStream, DamageIsDetectedAndNothingUnverifiedIsHandedOn) {
    const std::string plain = test::randomBytes(2 * kChunkSize + 1000, 7);
    const std::string sealed = seal(plain);
    const std::string other = seal(plain);
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        std::string handedOn;
        ProtectedReader reader("right password", StreamUse::File, [&](std::span<const std::uint8_t> bytes) {
            handedOn.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        });
        const std::string damaged = damage.apply(sealed, other);
        EXPECT_THROW(
            {
                reader.write({reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size()});
                reader.finish();
            },
            EVerificationFailed);
        EXPECT_EQ(handedOn, plain.substr(0, handedOn.size())) << "only a verified beginning";
        EXPECT_LT(handedOn.size(), plain.size());
    }
}

// Batches are opened while the one before is handed on: a damaged chunk in
// any of them stops the stream exactly there, everything before it handed on.
TEST(ProtectedStream, DamageInALaterBatchHandsOnEveryChunkBeforeIt) {
    const std::string plain = test::randomBytes(3 * kChunksPerBatch * kChunkSize + 500, 8);
    const std::string sealed = seal(plain);
    for (const std::size_t damaged :
         {std::size_t{0}, kChunksPerBatch - 1, kChunksPerBatch, kChunksPerBatch + 2, 3 * kChunksPerBatch}) {
        SCOPED_TRACE(damaged);
        std::string flipped = sealed;
        flipped[kHeaderSize + damaged * kSealedChunkSize + 7] ^= 0x10;
        std::string handedOn;
        ProtectedReader reader("right password", StreamUse::File, [&](std::span<const std::uint8_t> bytes) {
            handedOn.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        });
        EXPECT_THROW(
            {
                reader.write({reinterpret_cast<const std::uint8_t*>(flipped.data()), flipped.size()});
                reader.finish();
            },
            EVerificationFailed);
        EXPECT_TRUE(handedOn == plain.substr(0, damaged * kChunkSize)) << handedOn.size() << " bytes handed on";
    }
}

TEST(ProtectedStream, EveryFlippedByteAndAWrongPasswordAreRefused) {
    const std::string sealed = seal("a short secret");
    EXPECT_THROW(open(sealed, "wrong password"), EVerificationFailed);
    for (std::size_t at = 0; at < sealed.size(); ++at) {
        std::string flipped = sealed;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        EXPECT_THROW(open(flipped), EProtectedFormatError) << "byte " << at;
    }
}

std::string withByte(std::string sealed, std::size_t at, std::uint8_t value) {
    sealed[at] = static_cast<char>(value);
    return sealed;
}

// Each fault of a header is named for what it is, and none costs a derivation.
TEST(ProtectedStream, HeaderFaultsAreNamedAndRefusedBeforeAnyWork) {
    const std::string sealed = seal("x");
    const std::string below = "below the least the format allows (8 KiB and 1 pass)";
    const std::string beyond = "beyond what this program accepts (at most 4 GiB and 64 passes)";
    const std::string version = std::to_string(kVersion);
    struct Case {
        std::string input;
        std::string complaint; // what the message says is wrong; a count is singular where it is one
    };
    for (const Case& c : {
             Case{withCost(sealed, 7, 1), "7 KiB, 1 pass and 1 lane, " + below},
             Case{withCost(sealed, 1024, 0), "1024 KiB, 0 passes and 1 lane, " + below},
             Case{withCost(sealed, kMaxMemoryKiB + 1, 1), "4194305 KiB, 1 pass and 1 lane, " + beyond},
             Case{withCost(sealed, 0xFFFFFFFF, 1), "4294967295 KiB, 1 pass and 1 lane, " + beyond},
             Case{withCost(sealed, 1024, kMaxPasses + 1), "1024 KiB, 65 passes and 1 lane, " + beyond},
             Case{withCost(sealed, 1024, 1, 4), "1024 KiB, 1 pass and 4 lanes, where the format takes exactly 1 lane"},
             Case{withByte(sealed, 8, 0), "names format version 0, which no version of the program writes"},
             Case{withByte(sealed, 8, kVersion + 1),
                  "written by a newer version of the program (format version " + std::to_string(kVersion + 1) + ")"},
             Case{withByte(sealed, 9, 0), "names cipher suite 0, which format version " + version + " does not have"},
             Case{withByte(sealed, 10, 1), "reserved bytes of this protected input are not zero"},
             Case{withByte(sealed, 11, 0x80), "reserved bytes of this protected input are not zero"},
         }) {
        SCOPED_TRACE(c.complaint);
        try {
            open(c.input);
            ADD_FAILURE() << "read";
        } catch (const EVerificationFailed&) {
            ADD_FAILURE() << "a key was derived from a header that is not one this program reads";
        } catch (const EProtectedFormatError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.complaint), std::string::npos) << message;
        }
    }
}

// The memory asked for is named as it is: rounding a few KiB up to "1 MiB"
// would name a cost the input never asked for. --accept-cost takes whole MiB.
TEST(ProtectedStream, TheCostQuestionNamesTheMemoryAsked) {
    struct Case {
        Argon2Cost cost;
        std::string_view named;
    };
    for (const Case& c :
         {Case{{8, 9, 1}, "asks for 8 KiB and 9 passes"}, Case{{1023, 9, 1}, "asks for 1023 KiB and 9 passes"},
          Case{{1024, 9, 1}, "asks for 1 MiB and 9 passes"},
          Case{{kDefaultCostLimit.memoryKiB + 1, 1, 1}, "asks for 257 MiB and 1 pass"}}) {
        const std::string message = ECostAboveLimit(c.cost, kDefaultCostLimit).what();
        EXPECT_NE(message.find(c.named), std::string::npos) << message;
        EXPECT_NE(message.find("more than the 256 MiB and 8 passes"), std::string::npos) << message;
    }
    EXPECT_NE(std::string(ECostAboveLimit({8, 9, 1}, kDefaultCostLimit).what()).find("--accept-cost 1,9"),
              std::string::npos);
}

TEST(ProtectedFile, RoundTripsAndRefusalsLeaveAnExistingOutputAlone) {
    TemporaryFolder folder;
    const std::string plain = test::randomBytes(kChunkSize * 2 + 17, 3);
    writeFile(folder / "plain", plain);
    encryptProtectedFile((folder / "plain").string(), (folder / "sealed").string(), "pw", nullptr, kTestCost);
    {
        InputFile input((folder / "sealed").string());
        ASSERT_TRUE(startsProtected(input));
        decryptProtectedFile(input, (folder / "back").string(), "pw", nullptr);
    }
    EXPECT_EQ(readFile(folder / "back"), plain);

    writeFile(folder / "existing", "keep me");
    std::string cut = readFile(folder / "sealed");
    cut.resize(cut.size() - 1);
    writeFile(folder / "cut", cut);
    for (const auto& [input, password] : {std::pair{"sealed", "wrong"}, std::pair{"cut", "pw"}}) {
        InputFile file((folder / input).string());
        EXPECT_THROW(decryptProtectedFile(file, (folder / "existing").string(), password, nullptr),
                     EVerificationFailed);
        EXPECT_EQ(readFile(folder / "existing"), "keep me");
    }
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"back", "cut", "existing", "plain", "sealed"}));
}

TEST(ProtectedFile, CancelLeavesNoOutput) {
    TemporaryFolder folder;
    writeFile(folder / "plain", test::randomBytes(3 * kChunksPerBatch * kChunkSize, 5));
    EXPECT_THROW(encryptProtectedFile((folder / "plain").string(), (folder / "sealed").string(), "pw",
                                      [](std::uint64_t done, std::uint64_t) { return done == 0; }, kTestCost),
                 EOperationCancelled);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"plain"});
}

TEST(ProtectedFile, PeekingForTheMagicTakesNothingFromAPipe) {
    TemporaryFolder folder;
    const std::string path = (folder / "fifo").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::thread feeder([&] { writeFile(path, "\x89VL"); });
    InputFile input(path);
    EXPECT_FALSE(startsProtected(input));
    std::uint8_t read[8] = {};
    EXPECT_EQ(input.read(read, sizeof read), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 3), "\x89VL");
    feeder.join();
}

TEST(ProtectedText, TheWholeTextComesBackFromItsArmour) {
    const std::string plain = "first line\r\nsecond line, ümlaut\n\nlast";
    const std::string armoured = encryptProtectedText(plain, "pw", kTestCost);
    EXPECT_TRUE(isProtectedText(armoured));
    EXPECT_TRUE(isProtectedText("\r\n  \n" + armoured));
    EXPECT_FALSE(isProtectedText("text\r\n" + armoured));
    EXPECT_TRUE(armoured.starts_with(std::string(kProtectedTextBegin) + "\r\n"));
    EXPECT_TRUE(armoured.ends_with("\r\n" + std::string(kProtectedTextEnd)));
    for (const std::size_t size : {std::size_t{0}, std::size_t{47}, std::size_t{48}, kChunkSize + 1}) {
        const std::string text = test::randomBytes(size, 9);
        const std::string sealed = encryptProtectedText(text, "pw", kTestCost);
        std::size_t lineStart = sealed.find('\n') + 1;
        while (true) {
            const std::size_t end = sealed.find('\r', lineStart);
            if (end == std::string::npos) {
                break;
            }
            EXPECT_LE(end - lineStart, kArmourLineLength);
            lineStart = end + 2;
        }
        EXPECT_EQ(decryptProtectedText(sealed, "pw"), SecretString(text.begin(), text.end()));
    }
    std::string unixLines = armoured;
    std::erase(unixLines, '\r');
    EXPECT_EQ(decryptProtectedText(unixLines + "\n\n", "pw"), SecretString(plain.begin(), plain.end()));
}

// A byte-order mark before the armour is an editor's, not a change; a damaged
// begin line still marks the text as protected, so it is refused as damaged
// instead of being taken for the compatible format.
TEST(ProtectedText, AByteOrderMarkIsSkippedAndADamagedBeginLineIsRefused) {
    const std::string armoured = encryptProtectedText("contract", "pw", kTestCost);
    const std::string marked = "\xEF\xBB\xBF" + armoured;
    EXPECT_TRUE(isProtectedText(marked));
    EXPECT_EQ(decryptProtectedText(marked, "pw"), SecretString("contract"));
    for (const std::size_t at : {std::size_t{0}, std::size_t{4}, kProtectedTextBegin.size() - 1}) {
        std::string damaged = armoured;
        damaged[at] = 'X';
        EXPECT_TRUE(isProtectedText(damaged)) << at;
        EXPECT_THROW(decryptProtectedText(damaged, "pw"), EVerificationFailed) << at;
    }
}

// What a reader takes besides the armour as written: blank lines among the
// body lines, and nothing else; base64 is read in its one canonical form.
TEST(ProtectedText, BlankLinesAmongTheBodyAreSkippedAndOnlyCanonicalBase64IsRead) {
    // 9 bytes make a stream of 97, so the last base64 group is "XY==" with 4 unused bits in Y.
    const std::string armoured = encryptProtectedText("contract!", "pw", kTestCost, "\n");
    const std::size_t firstBodyLineEnd = armoured.find('\n', kProtectedTextBegin.size() + 1);
    const std::size_t padding = armoured.find("==");
    ASSERT_NE(padding, std::string::npos);
    std::string unusedBitsSet = armoured;
    const std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    unusedBitsSet[padding - 1] = alphabet[alphabet.find(armoured[padding - 1]) ^ 1U];

    const std::string blankAmongBody =
        armoured.substr(0, firstBodyLineEnd) + "\n \t\n\n" + armoured.substr(firstBodyLineEnd);
    EXPECT_EQ(decryptProtectedText(blankAmongBody, "pw"), SecretString("contract!"));
    for (const std::string& refused : {unusedBitsSet, "\n\xEF\xBB\xBF" + armoured}) {
        SCOPED_TRACE(testing::PrintToString(refused.substr(0, 8)));
        EXPECT_THROW(decryptProtectedText(refused, "pw"), EVerificationFailed);
    }
}

// The armour streams out while the text streams in; pieces of any size, and
// sealed batches that end inside an armour line, give whole 64-character lines.
TEST(ProtectedText, AnArmourWrittenInPiecesHasFullLinesAndComesBack) {
    const std::string plain = test::randomBytes(2 * 1024 * 1024 + 12345, 10);
    std::string armoured;
    std::size_t pieces = 0;
    ProtectedTextWriter writer(
        prepareKey("pw", kTestCost),
        [&](std::string_view piece) {
            armoured.append(piece);
            ++pieces;
        },
        "\n");
    for (std::size_t at = 0; at < plain.size(); at += 100003) {
        writer.write(std::string_view(plain).substr(at, 100003));
    }
    writer.finish();
    EXPECT_GT(pieces, 2U) << "the armour came out whole, not in pieces";

    std::vector<std::string_view> lines;
    for (std::string_view rest = armoured; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        lines.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(lines.front(), kProtectedTextBegin);
    EXPECT_EQ(lines.back(), kProtectedTextEnd);
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), kArmourLineLength) << "line " << i;
    }
    EXPECT_LE(lines[lines.size() - 2].size(), kArmourLineLength);
    EXPECT_EQ(decryptProtectedText(armoured, "pw"), SecretString(plain.begin(), plain.end()));
}

// A text read twice (verified, then used) takes the keys of the first pass
// into the second; they open that text again, and no other one, even under
// the same password: a text swapped between the passes is refused.
TEST(ProtectedText, KeysHandedOnOpenTheSameTextOnly) {
    const std::string armoured = encryptProtectedText("secret", "pw", kTestCost);
    const std::string another = encryptProtectedText("secret", "pw", kTestCost);
    const auto keysOf = [](const std::string& text) {
        ProtectedTextReader check("pw", [](std::string_view) {});
        check.write(text);
        check.finish();
        return check.takeKeys();
    };
    std::string again;
    ProtectedTextReader reader(keysOf(armoured), [&again](std::string_view plain) { again.append(plain); });
    reader.write(armoured);
    reader.finish();
    EXPECT_EQ(again, "secret");

    ProtectedTextReader swapped(keysOf(armoured), [](std::string_view) { ADD_FAILURE() << "handed on"; });
    EXPECT_THROW(
        {
            swapped.write(another);
            swapped.finish();
        },
        EVerificationFailed);
}

TEST(ProtectedText, ADamagedArmourOrWrongPasswordSaysText) {
    const std::string armoured = encryptProtectedText("secret", "pw", kTestCost);
    std::string changed = armoured;
    changed[kProtectedTextBegin.size() + 10] = changed[kProtectedTextBegin.size() + 10] == 'A' ? 'B' : 'A';
    const std::string noEnd = armoured.substr(0, armoured.size() - kProtectedTextEnd.size());
    for (const auto& [text, password] : {std::pair{armoured, "wrong"}, std::pair{changed, "pw"}, std::pair{noEnd, "pw"},
                                         std::pair{armoured + "\r\ntrailer", "pw"}}) {
        try {
            decryptProtectedText(text, password);
            ADD_FAILURE() << "decrypted";
        } catch (const EVerificationFailed& error) {
            EXPECT_STREQ(error.what(), "Wrong password, or the text was changed.");
        }
    }
}

} // namespace

TEST(PasswordStrength, GuessablePasswordsAreWeakAndRandomOnesAreNot) {
    for (const char* weak : {"", "password", "Password1!", "qwertyuiop", "19871987", "correcthorse"}) {
        EXPECT_TRUE(isWeakPassword(weak)) << weak << ": " << passwordStrengthBits(weak);
    }
    for (const char* strong : {"t7#Vq9!mZ2@kLp4w", "plinth arbour mizzen quoll tarn"}) {
        EXPECT_FALSE(isWeakPassword(strong)) << strong << ": " << passwordStrengthBits(strong);
    }
}

TEST(PasswordStrength, TheProgramsNameAndTheOtherSecretsMakeAPasswordWeak) {
    struct Case {
        const char* password;
        const char* otherSecret;
    };
    for (const auto& [password, other] :
         {Case{"Velloquin2025!", ""}, Case{"velloquinvelloquin", ""}, Case{"hunter2hunter2!", "hunter2hunter2"},
          Case{"Mizzen-Quoll-Tarn7", "mizzen-quoll-tarn7"}}) {
        EXPECT_TRUE(isWeakPassword(password, {other})) << password << " beside '" << other << "'";
    }
    EXPECT_FALSE(isWeakPassword("Mizzen-Quoll-Tarn7", {"hunter2hunter2"}));
    // A few edits of another secret are found by trying the edits of it.
    for (const auto& [password, other] :
         {Case{"Ep-compat-OnlyPass-78", "Ep-compat-OnlyPass-77"}, Case{"zq8Lw3Vm9Tk2R", "zq8Lw3Vm9Tk2Rp"},
          Case{"q8Lw3Vm9Tk2Rp!", "zq8Lw3Vm9Tk2Rp"}}) {
        EXPECT_TRUE(isWeakPassword(password, {other})) << password << " beside '" << other << "'";
        EXPECT_FALSE(isWeakPassword(password, {"plinth arbour mizzen"})) << password;
    }
}
