// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessRunner.h"
#include "ProtectedFile.h"
#include "ProtectedFormat.h"
#include "ProtectedText.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velloquin;
using testing::HasSubstr;
using velloquin::test::readFile;
using velloquin::test::runProcess;
using velloquin::test::writeFile;

namespace {

// The tests address a sealed file as kHeader bytes of header followed by chunks of kSealed bytes
// each, every chunk holding up to kChunk bytes of plain input.
constexpr std::size_t kChunk = protected_format::kChunkSize;
constexpr std::size_t kSealed = protected_format::kSealedChunkSize;
constexpr std::size_t kHeader = protected_format::kHeaderSize;

// The same password that SetUp writes to the "password" file; the cost test passes it straight to
// the library calls, so both routes must agree on its bytes.
constexpr const char* kPassword = "Rv4 lantern quarry mosaic";

// Each test gets its own temporary folder, with the password files written before the test body
// runs; the files are named by the helpers rather than given as full paths.
class CliProtected : public testing::Test {
protected:
    void SetUp() override {
        // The default password file that cli passes to every command unless a test names another.
        writeFile(m_folder / "password", kPassword);
        writeFile(m_folder / "wrong", "not the password at all");
        // Used as the --special-file for hide and extract, and once as the protected password, to
        // check that the two may not be the same.
        writeFile(m_folder / "special", "Orchid tundra 47 velvet");
        // The only password compatibleCli gives, so a command run through it has no protected
        // password at all.
        writeFile(m_folder / "compatible", "pw");
    }
    // Turns a file name into its full path inside the test folder, as the command line needs it.
    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    // With the protected format's password.
    test::ProcessResult cli(std::vector<std::string> arguments, const std::string& input = {},
                            const std::string& passwordFile = "password") {
        // Inserts the option right after the command name, at index 1, so the command's own
        // options still follow it. The vector must therefore hold at least the command. Example:
        // {"decrypt-text"} becomes {"decrypt-text", "--protected-password-file",
        // "<folder>/password"}.
        arguments.insert(arguments.begin() + 1, {"--protected-password-file", path(passwordFile)});
        return runProcess(VELLOQUIN_CLI_PATH, arguments, input);
    }
    // With the compatible format's password only.
    test::ProcessResult compatibleCli(std::vector<std::string> arguments) {
        // Like cli, but with --password-file and the "compatible" file, and no standard input.
        arguments.insert(arguments.begin() + 1, {"--password-file", path("compatible")});
        return runProcess(VELLOQUIN_CLI_PATH, arguments);
    }

    test::TemporaryFolder m_folder;
};

// Sizes around 16 and around kChunk, plus one input spanning many chunks, cover an empty last
// chunk, a full one and a partial one. Seeding the random bytes with the size gives each size its
// own content.
TEST_F(CliProtected, FilesTextsAndHiddenMessagesRoundTripAtTheChunkEdges) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{15}, std::size_t{16}, std::size_t{17},
                                   kChunk - 1, kChunk, kChunk + 1, std::size_t{3 * 1024 * 1024 + 7}}) {
        SCOPED_TRACE(size);
        const std::string plain = test::randomBytes(size, static_cast<std::uint32_t>(size));
        writeFile(m_folder / "plain", plain);
        ASSERT_EQ(cli({"encrypt-file", "--protected", path("plain"), path("sealed")}).exitStatus, 0);
        // A file sealed with --protected must start with the protected magic, which is how
        // decrypt-file tells the formats apart without being given --protected.
        EXPECT_TRUE(readFile(m_folder / "sealed").starts_with("\x89VLQ"));
        // "-" as the output sends the plain bytes to standard output, where the test compares
        // them.
        const auto back = cli({"decrypt-file", path("sealed"), "-"});
        EXPECT_EQ(back.exitStatus, 0) << back.standardError;
        EXPECT_EQ(back.standardOutput, plain);
    }
    // The text is piped in on standard input, and the armour comes back on standard output with
    // CRLF line ends.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kChunk + 1}) {
        const std::string text = test::randomBytes(size, 5);
        const auto armoured = cli({"encrypt-text", "--protected"}, text);
        ASSERT_EQ(armoured.exitStatus, 0);
        EXPECT_THAT(armoured.standardOutput, testing::StartsWith("-----BEGIN VELLOQUIN PROTECTED TEXT-----\r\n"));
        const auto back = cli({"decrypt-text"}, armoured.standardOutput);
        EXPECT_EQ(back.exitStatus, 0) << back.standardError;
        EXPECT_EQ(back.standardOutput, text);
    }
    // One carrier serves every hidden size. Extract below is run without --protected, so the
    // layout of the message must be detected from the output file.
    writeFile(m_folder / "carrier", test::randomBytes(1000, 6));
    for (const std::size_t size : {std::size_t{0}, kChunk, kChunk + 1}) {
        const std::string hidden = test::randomBytes(size, 7);
        writeFile(m_folder / "embed", hidden);
        const auto hide = cli(
            {"hide", "--protected", "--special-file", path("special"), path("carrier"), path("embed"), path("out")});
        ASSERT_EQ(hide.exitStatus, 0) << hide.standardError;
        const auto back = cli({"extract", "--special-file", path("special"), path("out"), "-"});
        EXPECT_EQ(back.exitStatus, 0) << back.standardError;
        EXPECT_EQ(back.standardOutput, hidden);
    }
}

// Overwrites two little-endian 32-bit fields of a sealed file's header: the memory in KiB at bytes
// 12 to 15 and the passes at bytes 16 to 19. The file must hold at least 20 bytes. Example: 1024
// KiB is written as 00 04 00 00.
std::string withCost(std::string file, std::uint32_t memoryKiB, std::uint32_t passes) {
    for (int i = 0; i < 4; ++i) {
        file[12 + i] = static_cast<char>(memoryKiB >> (8 * i));
        file[16 + i] = static_cast<char>(passes >> (8 * i));
    }
    return file;
}

// Input of 2 * kChunk + 100 bytes seals as two full chunks and a partial third. A second sealing
// of the same input provides another file's header to splice in.
TEST_F(CliProtected, EveryRefusalExitsOneAndLeavesTheOutputAlone) {
    writeFile(m_folder / "plain", test::randomBytes(2 * kChunk + 100, 8));
    ASSERT_EQ(cli({"encrypt-file", "--protected", path("plain"), path("sealed")}).exitStatus, 0);
    ASSERT_EQ(cli({"encrypt-file", "--protected", path("plain"), path("other")}).exitStatus, 0);
    const std::string sealed = readFile(m_folder / "sealed");
    const std::string other = readFile(m_folder / "other");
    // Returns a copy of the sealed file with the top bit of one byte inverted, leaving the
    // original intact for the other cases.
    const auto flipped = [&](std::size_t at) {
        std::string damaged = sealed;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x80);
        return damaged;
    };
    struct Case {
        const char* name;
        std::string file;
        const char* passwordFile;
        const char* complaint;
    };
    // Damage to the salt, a chunk, a tag or the layout must all give this one message, the same as
    // a wrong password.
    const char* changed = "Wrong password, or the file was changed.";
    // Cutting at kHeader + 2 * kSealed drops the partial third chunk yet still ends on a chunk
    // border, so a shortened file must be refused even where every remaining chunk is whole.
    // Swapping chunks keeps every chunk intact but moves them. The two cost cases go one KiB past
    // 4 GiB and one pass past 64, and are refused with their own messages rather than the common
    // one.
    const Case cases[] = {
        {"wrong password", sealed, "wrong", changed},
        {"a byte of the salt", flipped(30), "password", changed},
        {"a byte of the first chunk", flipped(kHeader + 5), "password", changed},
        {"a byte of the last tag", flipped(sealed.size() - 1), "password", changed},
        {"cut at a chunk border", sealed.substr(0, kHeader + 2 * kSealed), "password", changed},
        {"cut inside a chunk", sealed.substr(0, kHeader + kSealed + 10), "password", changed},
        {"a byte appended", sealed + "!", "password", changed},
        {"two chunks swapped",
         sealed.substr(0, kHeader) + sealed.substr(kHeader + kSealed, kSealed) + sealed.substr(kHeader, kSealed) +
             sealed.substr(kHeader + 2 * kSealed),
         "password", changed},
        {"the header of another file", other.substr(0, kHeader) + sealed.substr(kHeader), "password", changed},
        {"more than 4 GiB of memory", withCost(sealed, 4 * 1024 * 1024 + 1, 3), "password", "at most 4 GiB"},
        {"more than 64 passes", withCost(sealed, 1024, 65), "password", "64 passes"},
        {"a newer version", flipped(8), "password", "newer version"},
    };
    // Each case is decrypted twice: once over an existing file, which must keep its content, and
    // once to a new path, which must not be created.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(m_folder / "damaged", c.file);
        // Rewritten for every case, so that a case which damaged the file cannot hide the damage
        // done by a later one.
        writeFile(m_folder / "existing", "keep me");
        const auto result = cli({"decrypt-file", path("damaged"), path("existing")}, {}, c.passwordFile);
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.standardError, HasSubstr(c.complaint));
        EXPECT_EQ(readFile(m_folder / "existing"), "keep me");
        EXPECT_EQ(cli({"decrypt-file", path("damaged"), path("new")}, {}, c.passwordFile).exitStatus, 1);
        EXPECT_FALSE(std::filesystem::exists(m_folder / "new"));
    }
}

TEST_F(CliProtected, AChangedTextOrHiddenMessageIsRefused) {
    auto armoured = cli({"encrypt-text", "--protected"}, "secret text").standardOutput;
    // 45 bytes before the end lies inside the armoured body, ahead of the end line. Swapping 'A'
    // and 'B' always changes that byte, whichever of them it held.
    const std::size_t inTheBody = armoured.size() - 45;
    armoured[inTheBody] = armoured[inTheBody] == 'A' ? 'B' : 'A';
    const auto text = cli({"decrypt-text"}, armoured);
    EXPECT_EQ(text.exitStatus, 1);
    EXPECT_THAT(text.standardError, HasSubstr("Wrong password, or the text was changed."));
    EXPECT_EQ(text.standardOutput, "");

    writeFile(m_folder / "carrier", "carrier");
    writeFile(m_folder / "embed", "hidden");
    ASSERT_EQ(
        cli({"hide", "--protected", "--special-file", path("special"), path("carrier"), path("embed"), path("out")})
            .exitStatus,
        0);
    // The protected password makes the marker too: with another one there is no message to be found.
    const auto extract = cli({"extract", "--special-file", path("special"), path("out"), "-"}, {}, "wrong");
    EXPECT_EQ(extract.exitStatus, 1);
    EXPECT_THAT(extract.standardError, HasSubstr("No hidden message found in"));
    EXPECT_EQ(extract.standardOutput, "");
}

TEST_F(CliProtected, ALargeTextIsStreamedAndWrittenOnlyWhenItAllVerified) {
    // Many chunks, so that a text streamed in one pass would have sent the
    // first of them before reaching the damage near its end.
    const std::string plain = test::randomBytes(40 * kChunk + 3, 10);
    writeFile(m_folder / "plain", plain);
    const auto armoured = cli({"encrypt-text", "--protected", path("plain"), path("armoured")});
    ASSERT_EQ(armoured.exitStatus, 0) << armoured.standardError;
    const std::string good = readFile(m_folder / "armoured");
    std::string damaged = good;
    const std::size_t nearTheEnd = damaged.size() - 200;
    damaged[nearTheEnd] = damaged[nearTheEnd] == 'A' ? 'B' : 'A';
    writeFile(m_folder / "damaged", damaged);

    // From a pipe and from a file, to standard output and to a file.
    const auto fromPipe = cli({"decrypt-text"}, good);
    EXPECT_EQ(fromPipe.exitStatus, 0) << fromPipe.standardError;
    // EXPECT_TRUE on == keeps a failure from printing many megabytes of both strings.
    EXPECT_TRUE(fromPipe.standardOutput == plain);
    const auto fromFile = cli({"decrypt-text", path("armoured")});
    EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
    EXPECT_TRUE(fromFile.standardOutput == plain);
    // "-" as the input reads the armour from standard input, while the plain bytes go to the file
    // "back".
    ASSERT_EQ(cli({"decrypt-text", "-", path("back")}, good).exitStatus, 0);
    EXPECT_TRUE(readFile(m_folder / "back") == plain);

    const auto damagedFromPipe = cli({"decrypt-text"}, damaged);
    EXPECT_EQ(damagedFromPipe.exitStatus, 1);
    EXPECT_THAT(damagedFromPipe.standardError, HasSubstr("Wrong password, or the text was changed."));
    EXPECT_EQ(damagedFromPipe.standardOutput.size(), 0U);
    const auto damagedFromFile = cli({"decrypt-text", path("damaged")});
    EXPECT_EQ(damagedFromFile.exitStatus, 1);
    EXPECT_EQ(damagedFromFile.standardOutput.size(), 0U);
    // "back" still holds the earlier good output afterwards, so a refused text must leave an
    // existing output file untouched.
    EXPECT_EQ(cli({"decrypt-text", path("damaged"), path("back")}).exitStatus, 1);
    EXPECT_TRUE(readFile(m_folder / "back") == plain);
}

TEST_F(CliProtected, ToStandardOutputOnlyVerifiedChunksAreWritten) {
    // 40 full chunks. The flipped bit lies in chunk 30, counting from 0, so at most chunks 0 to 29
    // can be verified and written before the refusal.
    const std::string plain = test::randomBytes(40 * kChunk, 9);
    writeFile(m_folder / "plain", plain);
    ASSERT_EQ(cli({"encrypt-file", "--protected", path("plain"), path("sealed")}).exitStatus, 0);
    std::string sealed = readFile(m_folder / "sealed");
    sealed[kHeader + 30 * kSealed + 3] ^= 1;
    writeFile(m_folder / "damaged", sealed);
    const auto result = cli({"decrypt-file", path("damaged"), "-"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_LE(result.standardOutput.size(), 30 * kChunk);
    // Whatever was written must be an exact prefix of the plain input. A chunk written before it
    // was verified would break this.
    EXPECT_EQ(result.standardOutput, plain.substr(0, result.standardOutput.size()));
}

// A file in the compatible format that begins with the protected magic by
// chance (a 2^-64 event, made here on purpose) is read with --compatible.
TEST_F(CliProtected, CompatibleReadsAnOldFileThatStartsWithTheMagic) {
    // A 32-byte compatible file is built by hand: one Twofish block under the key "Velloquin",
    // used in ECB mode to compute the blocks of a CBC file directly.
    TTwofish block;
    block.CipherMode = TCipherMode::ECB;
    block.SetKeyString("Velloquin");
    block.SetIVString("x");
    // The first cipher block is chosen to be the protected magic followed by 1 to 8, so that the
    // protected format's check on the start of the file matches it.
    std::uint8_t first[16] = {0x89, 'V', 'L', 'Q', '\r', '\n', 0x1A, '\n', 1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t plain[16];
    std::copy(std::begin(first), std::end(first), plain);
    // The first plain block is the decrypted first block XORed with the IV. Only two bytes are
    // XORed, with 'p' and 'w' from the "compatible" password file, so the remaining IV bytes are
    // taken as zero.
    block.DecryptBlocks(plain, 1);
    plain[0] ^= 'p';
    plain[1] ^= 'w';
    std::uint8_t second[16];
    // The second block is chosen so that its decryption equals 16 XOR the first cipher block. CBC
    // then yields sixteen bytes of value 16, a full padding block, and the decrypted output is
    // exactly the 16 bytes of plain.
    for (int i = 0; i < 16; ++i) {
        second[i] = static_cast<std::uint8_t>(16 ^ first[i]);
    }
    block.EncryptBlocks(second, 1);
    const std::string file =
        std::string(reinterpret_cast<char*>(first), 16) + std::string(reinterpret_cast<char*>(second), 16);
    writeFile(m_folder / "old", file);
    writeFile(m_folder / "key", "Velloquin");

    // Without --compatible the magic makes the file be read as protected, and that must fail.
    EXPECT_EQ(cli({"decrypt-file", path("old"), "-"}).exitStatus, 1);
    const auto result = compatibleCli({"decrypt-file", "--compatible", "--key-file", path("key"), path("old"), "-"});
    EXPECT_EQ(result.exitStatus, 0) << result.standardError;
    EXPECT_EQ(result.standardOutput, std::string(reinterpret_cast<char*>(plain), 16));
}

// The cost a protected input asks for is paid before anything is verified:
// above the limit it is refused, with the option that accepts it named.
TEST_F(CliProtected, ACostAboveTheLimitIsReadOnlyWhenAccepted) {
    // 1024 KiB is 1 MiB. One pass above the default limit is reported below as 9 passes, so the
    // default limit allows 8.
    const protected_format::Argon2Cost overLimit{1024, protected_format::kDefaultCostLimit.passes + 1, 1};
    writeFile(m_folder / "plain", "plain bytes");
    encryptProtectedFile(path("plain"), path("sealed"), kPassword, nullptr, overLimit);
    writeFile(m_folder / "text", encryptProtectedText("plain text", kPassword, overLimit));
    // 4 * 1024 * 1024 KiB is 4096 MiB. With 64 passes this sits at both hard limits, so it is not
    // refused as impossible, yet it lies above the accepted cost of 1,9.
    writeFile(m_folder / "absurd", withCost(readFile(m_folder / "sealed"), 4 * 1024 * 1024, 64));

    const auto file = cli({"decrypt-file", path("sealed"), path("back")});
    EXPECT_EQ(file.exitStatus, 1);
    // The refusal names the cost in MiB and passes, and names the exact option value that would
    // accept it.
    EXPECT_THAT(file.standardError, HasSubstr("asks for 1 MiB and 9 passes"));
    EXPECT_THAT(file.standardError, HasSubstr("--accept-cost 1,9"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "back"));
    const auto text = cli({"decrypt-text", path("text")});
    EXPECT_EQ(text.exitStatus, 1);
    EXPECT_THAT(text.standardError, HasSubstr("--accept-cost 1,9"));
    EXPECT_EQ(text.standardOutput, "");
    // Accepting 1,9 does not accept more than that: the absurd file is still refused, and its own
    // cost is named.
    const auto absurd = cli({"decrypt-file", "--accept-cost", "1,9", path("absurd"), "-"});
    EXPECT_EQ(absurd.exitStatus, 1);
    EXPECT_THAT(absurd.standardError, HasSubstr("asks for 4096 MiB and 64 passes"));

    const auto acceptedFile = cli({"decrypt-file", "--accept-cost", "1,9", path("sealed"), "-"});
    EXPECT_EQ(acceptedFile.exitStatus, 0) << acceptedFile.standardError;
    EXPECT_EQ(acceptedFile.standardOutput, "plain bytes");
    // Both the separate form "--accept-cost 1,9" and the joined "--accept-cost=1,9" must be read.
    const auto acceptedText = cli({"decrypt-text", "--accept-cost=1,9", path("text")});
    EXPECT_EQ(acceptedText.exitStatus, 0) << acceptedText.standardError;
    EXPECT_EQ(acceptedText.standardOutput, "plain text");
}

TEST_F(CliProtected, AcceptCostTakesMebibytesAndPassesForDecryptionOnly) {
    // Every refusal is a usage error with exit status 2: memory of 0 or above 4096 MiB, more than
    // 64 passes, a missing or non-numeric pass count, a negative number, the option without a
    // value at the end, and the option on any command that does not decrypt.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"decrypt-file", "--accept-cost", "0,1", "a", "b"},
                                               {"decrypt-file", "--accept-cost", "4097,1", "a", "b"},
                                               {"decrypt-file", "--accept-cost", "1,65", "a", "b"},
                                               {"decrypt-file", "--accept-cost", "1024", "a", "b"},
                                               {"decrypt-file", "--accept-cost", "1024,x", "a", "b"},
                                               {"decrypt-file", "--accept-cost", "-1,3", "a", "b"},
                                               {"decrypt-file", "a", "b", "--accept-cost"},
                                               {"encrypt-file", "--accept-cost", "1024,16", "a", "b"},
                                               {"extract", "--accept-cost", "1024,16", "a", "b"},
                                               {"hide", "--accept-cost", "1024,16", "a", "b", "c"}}) {
        const auto result = cli(arguments);
        EXPECT_EQ(result.exitStatus, 2) << testing::PrintToString(arguments);
        EXPECT_THAT(result.standardError, HasSubstr("--accept-cost")) << testing::PrintToString(arguments);
    }
}

TEST_F(CliProtected, FormatOptionsBelongToTheirCommands) {
    // --protected and --compatible together, --compatible on commands that encrypt, and
    // --protected on settings are all usage errors.
    for (const auto& arguments :
         std::vector<std::vector<std::string>>{{"decrypt-file", "--protected", "--compatible", "a", "b"},
                                               {"encrypt-file", "--compatible", "a", "b"},
                                               {"encrypt-text", "--compatible", "a", "b"},
                                               {"settings", "--protected", "list"}}) {
        EXPECT_EQ(cli(arguments).exitStatus, 2) << arguments[0];
    }
}

// Without the magic, input is compatible: a format that cannot tell a forged
// input or a wrong password. --protected refuses it, writing nothing.
TEST_F(CliProtected, ProtectedOnlyRefusesCompatibleInput) {
    writeFile(m_folder / "plain", "plain");
    writeFile(m_folder / "carrier", "carrier");
    writeFile(m_folder / "key", "Velloquin");
    const std::string key = path("key");
    // The output names contain a space, so a path must reach the command as a single argument.
    ASSERT_EQ(compatibleCli({"encrypt-file", "--key-file", key, path("plain"), path("old file")}).exitStatus, 0);
    ASSERT_EQ(compatibleCli({"encrypt-text", "--key-file", key, path("plain"), path("old text")}).exitStatus, 0);
    ASSERT_EQ(compatibleCli({"hide", "--key-file", key, "--special-file", path("special"), path("carrier"),
                             path("plain"), path("old carrier")})
                  .exitStatus,
              0);
    // Each command runs first with --protected, which must refuse the compatible input and create
    // nothing, then without it, which must succeed.
    for (auto arguments : std::vector<std::vector<std::string>>{
             {"decrypt-file", "--protected", "--key-file", key, path("old file"), path("out")},
             {"decrypt-text", "--protected", "--key-file", key, path("old text"), path("out")},
             {"extract", "--protected", "--key-file", key, "--special-file", path("special"), path("old carrier"),
              path("out")}}) {
        // compatibleCli copies the vector before inserting its password option, so "--protected"
        // is still at index 1 here for the erase below.
        const auto result = compatibleCli(arguments);
        EXPECT_EQ(result.exitStatus, 1) << arguments[0];
        EXPECT_THAT(result.standardError, HasSubstr("is not in the protected format")) << arguments[0];
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out")) << arguments[0];
        arguments.erase(arguments.begin() + 1);
        EXPECT_EQ(compatibleCli(arguments).exitStatus, 0) << arguments[0];
        EXPECT_EQ(readFile(m_folder / "out"), "plain") << arguments[0];
        // Removed so the next command's check that "out" is not created starts from a missing
        // file.
        std::filesystem::remove(m_folder / "out");
    }
    // The same commands with --protected still accept protected input, so the refusals above come
    // from the format alone.
    ASSERT_EQ(cli({"encrypt-file", "--protected", path("plain"), path("new file")}).exitStatus, 0);
    EXPECT_EQ(cli({"decrypt-file", "--protected", path("new file"), "-"}).standardOutput, "plain");
}

// Read from a script or a terminal alike, compatible input is named on
// standard error; -q keeps it quiet.
TEST_F(CliProtected, ReadingTheCompatibleFormatIsAlwaysNamed) {
    writeFile(m_folder / "plain", "plain");
    writeFile(m_folder / "key", "Velloquin");
    ASSERT_EQ(compatibleCli({"encrypt-file", "--key-file", path("key"), path("plain"), path("old")}).exitStatus, 0);
    const auto piped = compatibleCli({"decrypt-file", "--key-file", path("key"), path("old"), path("out")});
    EXPECT_EQ(piped.exitStatus, 0) << piped.standardError;
    // The note is matched exactly, with nothing else on standard error. Its output is not a
    // terminal here, so the note does not depend on one.
    EXPECT_EQ(piped.standardError, "velloquin-cli: note: the input file is in the compatible format, where a forged "
                                   "input or a wrong password cannot be detected\n");
    EXPECT_EQ(readFile(m_folder / "out"), "plain");
    const auto quiet = compatibleCli({"decrypt-file", "-q", "--key-file", path("key"), path("old"), path("out")});
    EXPECT_EQ(quiet.exitStatus, 0);
    EXPECT_EQ(quiet.standardError, "");
}

TEST_F(CliProtected, AnEmptyPasswordNeverEncryptsOrDecrypts) {
    writeFile(m_folder / "empty", "");
    writeFile(m_folder / "plain", "plain");
    // The "empty" file holds no bytes. Encryption must refuse before it creates the output.
    const auto encrypt = cli({"encrypt-file", "--protected", path("plain"), path("sealed")}, {}, "empty");
    EXPECT_EQ(encrypt.exitStatus, 1);
    EXPECT_THAT(encrypt.standardError, HasSubstr("the protected format takes no empty password"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "sealed"));
    ASSERT_EQ(cli({"encrypt-file", "--protected", path("plain"), path("sealed")}).exitStatus, 0);
    const auto armoured = cli({"encrypt-text", "--protected"}, "text").standardOutput;
    // The armour is piped to both commands. decrypt-file reads its path instead, and both must
    // refuse the empty password without creating "out".
    for (const auto& arguments : std::vector<std::vector<std::string>>{{"decrypt-file", path("sealed"), path("out")},
                                                                       {"decrypt-text", "-", path("out")}}) {
        const auto result = cli(arguments, armoured, "empty");
        EXPECT_EQ(result.exitStatus, 1) << arguments[0];
        EXPECT_THAT(result.standardError, HasSubstr("the protected format takes no empty password")) << arguments[0];
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));
    }
}

// A byte-order mark is an editor's; a damaged begin line is a damaged text,
// not a compatible one that would ask for the cipher key.
TEST_F(CliProtected, ATextWithAByteOrderMarkOrADamagedBeginLineIsReadAsProtected) {
    const std::string armoured = cli({"encrypt-text", "--protected"}, "text").standardOutput;
    // A UTF-8 byte-order mark in front of the armour is skipped, and the text opens.
    const auto marked = cli({"decrypt-text"}, "\xEF\xBB\xBF" + armoured);
    EXPECT_EQ(marked.exitStatus, 0) << marked.standardError;
    EXPECT_EQ(marked.standardOutput, "text");
    std::string damaged = armoured;
    // With the first byte of the begin line changed, the text no longer starts with the protected
    // begin line.
    damaged[0] = 'X';
    // Run directly, because cli takes no environment. The D-Bus address points nowhere, so no
    // secret store answers. If the text were taken as compatible, reading the cipher key would
    // fail with another message, so the exact text on standard error shows it was read as
    // protected.
    const auto refused = runProcess(VELLOQUIN_CLI_PATH, {"decrypt-text", "--protected-password-file", path("password")},
                                    damaged, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.standardError, "velloquin-cli: Wrong password, or the text was changed.\n");
}

// Neither the protected layout of a hidden message nor a protected file needs
// the cipher key: they work without a secret store and without --key-file.
TEST_F(CliProtected, ProtectedHidingNeedsNoCipherKey) {
    writeFile(m_folder / "carrier", "carrier");
    writeFile(m_folder / "embed", "hidden");
    // No secret store answers, and no --key-file is given, so both commands must get by without
    // the cipher key.
    const std::vector<std::string> noSecretStore = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    const std::string passwordFile = path("password");
    const auto hide = runProcess(VELLOQUIN_CLI_PATH,
                                 {"hide", "--protected", "--protected-password-file", passwordFile, "--special-file",
                                  path("special"), path("carrier"), path("embed"), path("out")},
                                 {}, noSecretStore);
    ASSERT_EQ(hide.exitStatus, 0) << hide.standardError;
    const auto extract = runProcess(
        VELLOQUIN_CLI_PATH,
        {"extract", "--protected-password-file", passwordFile, "--special-file", path("special"), path("out"), "-"}, {},
        noSecretStore);
    EXPECT_EQ(extract.exitStatus, 0) << extract.standardError;
    EXPECT_EQ(extract.standardOutput, "hidden");

    // Passing "special" as the protected password file makes it equal the special password, which
    // hide must refuse without writing the output.
    const auto same =
        cli({"hide", "--protected", "--special-file", path("special"), path("carrier"), path("embed"), path("refused")},
            {}, "special");
    EXPECT_EQ(same.exitStatus, 1);
    EXPECT_THAT(same.standardError, HasSubstr("the special password is the same as the protected password"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "refused"));
}

} // namespace
