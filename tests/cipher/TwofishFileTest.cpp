// SPDX-License-Identifier: GPL-3.0-or-later
#include "CipherPrinters.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velloquin;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

// Every instance sets the same key and IV strings, so any two instances built with the same mode
// encrypt and decrypt alike. A fresh instance is used per operation so that no chaining state
// carries over. The defaults are CBC and smEncode. smNormal is asked for only where the raw bytes
// of string encryption are compared.
struct ReadyCipher : TTwofish {
    explicit ReadyCipher(TCipherMode mode = TCipherMode::CBC, TStringMode stringMode = TStringMode::smEncode) {
        CipherMode = mode;
        StringMode = stringMode;
        SetKeyString("Velloquin");
        SetIVString("file password");
    }
};

// Returns what() of the first exception of class Error. Exceptions of any other class propagate
// and fail the test. A normal return yields a sentinel text that no expected message equals, so a
// missing throw shows up as a mismatched message.
template <typename Error, typename Operation> std::string messageOf(Operation&& operation) {
    try {
        operation();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error of the expected class";
}

class FileRoundTrip : public testing::TestWithParam<TCipherMode> {};

// Sizes on both sides of the block and chunk boundaries, and one that spans
// several of the output's direct writes and ends in a short tail.
TEST_P(FileRoundTrip, EverySizeComesBackWhole) {
    // Runs once per mode from the instantiation below.
    const TCipherMode mode = GetParam();
    TemporaryFolder folder;
    for (const std::size_t size :
         {0, 1, 15, 16, 17, 4095, 4096, 4097, 4111, 4112, 4113, 8191, 8192, 8193, 12293, 5 * 1024 * 1024 + 17}) {
        // Seeding with the size gives each size its own reproducible bytes.
        const std::string plain = test::randomBytes(size, static_cast<std::uint32_t>(size));
        writeFile(folder / "plain", plain);

        ReadyCipher(mode).EncryptFile((folder / "plain").string(), (folder / "encrypted").string());
        const std::string encrypted = readFile(folder / "encrypted");
        // Padding always adds one to sixteen bytes, so a whole padding block is added when the
        // size is a multiple of 16. For example, size 16 gives 32 bytes, size 17 gives 32, and
        // size 0 gives 16.
        ASSERT_EQ(encrypted.size(), 16 * (size / 16 + 1)) << size;
        // The empty file is left out of the string comparison. Its single padding block is checked
        // on its own in EmptyInputGivesOnePaddingBlock.
        if (size > 0) {
            // The chunking never shows: the file is the raw string encryption of the whole input.
            ASSERT_EQ(encrypted, ReadyCipher(mode, TStringMode::smNormal).EncryptString(plain)) << size;
        }

        ReadyCipher(mode).DecryptFile((folder / "encrypted").string(), (folder / "decrypted").string());
        ASSERT_EQ(readFile(folder / "decrypted"), plain) << size;
    }
    // After every size has run, only these three names may remain in the folder, so nothing else
    // written there along the way is left behind.
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"decrypted", "encrypted", "plain"}));
}

INSTANTIATE_TEST_SUITE_P(AllModes, FileRoundTrip,
                         testing::Values(TCipherMode::ECB, TCipherMode::CBC, TCipherMode::CFB, TCipherMode::OFB));

TEST(EncryptFile, EmptyInputGivesOnePaddingBlock) {
    TemporaryFolder folder;
    writeFile(folder / "empty", "");
    ReadyCipher(TCipherMode::ECB).EncryptFile((folder / "empty").string(), (folder / "out").string());
    ReadyCipher ecb(TCipherMode::ECB, TStringMode::smNormal);
    // ECB encrypts each block on its own, so the first 16 bytes of the raw encryption of a block
    // of 0x10 bytes are exactly the file that an empty input must become. The second block of that
    // string is its own padding and is dropped.
    EXPECT_EQ(readFile(folder / "out"), ecb.EncryptString(std::string(16, '\x10')).substr(0, 16));
}

TEST(EncryptFile, ReplacesAnExistingOutputAndKeepsItsPermissions) {
    TemporaryFolder folder;
    writeFile(folder / "in", "short");
    writeFile(folder / "out", std::string(1000, 'o'));
    std::filesystem::permissions(folder / "out",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    ReadyCipher().EncryptFile((folder / "in").string(), (folder / "out").string());
    // Five input bytes plus eleven padding bytes make one block, so the 1000 old bytes must be
    // gone, not partly overwritten.
    EXPECT_EQ(readFile(folder / "out").size(), 16u);
    EXPECT_EQ(std::filesystem::status(folder / "out").permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(EncryptFile, WritingThroughALinkReplacesItsTarget) {
    TemporaryFolder folder;
    writeFile(folder / "in", "data");
    writeFile(folder / "target", "old");
    std::filesystem::create_symlink(folder / "target", folder / "link");
    ReadyCipher().EncryptFile((folder / "in").string(), (folder / "link").string());
    // The link must stay a link, with the new content landing in the file it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link"));
    EXPECT_EQ(readFile(folder / "target").size(), 16u);
}

TEST(FileErrors, MissingInputTouchesNothing) {
    TemporaryFolder folder;
    writeFile(folder / "out", "keep me");
    for (const bool encrypt : {true, false}) {
        ReadyCipher cipher;
        const auto run = [&] {
            const std::string in = (folder / "missing").string();
            const std::string out = (folder / "out").string();
            encrypt ? cipher.EncryptFile(in, out) : cipher.DecryptFile(in, out);
        };
        // The message ends with the system's error text in parentheses.
        EXPECT_EQ(messageOf<EFileError>(run),
                  "Twofish: Input file not found: " + (folder / "missing").string() + " (No such file or directory)");
        // A folder given as input is refused with its own message.
        EXPECT_EQ(messageOf<EFileError>([&] { cipher.EncryptFile(folder.path().string(), "x"); }),
                  "Twofish: Input file is a folder, not a file: " + folder.path().string())
            << "a folder is not an input file";
    }
    // Both failures happen before the output is touched.
    EXPECT_EQ(readFile(folder / "out"), "keep me");
}

TEST(FileErrors, OutputInAMissingFolder) {
    TemporaryFolder folder;
    writeFile(folder / "in", "data");
    ReadyCipher cipher;
    const std::string missing = (folder / "no such folder" / "out").string();
    EXPECT_EQ(messageOf<EFileError>([&] { cipher.EncryptFile((folder / "in").string(), missing); }),
              "Twofish: Could not open output file: " + missing + " (No such file or directory)");
    // Naming an existing folder as the output fails at open time with the system's reason.
    EXPECT_EQ(messageOf<EFileError>([&] { cipher.EncryptFile((folder / "in").string(), folder.path().string()); }),
              "Twofish: Could not open output file: " + folder.path().string() + " (Is a directory)");
}

TEST(FileErrors, FullDiskReportsTheWriteAndLeavesNothing) {
    // Every write to /dev/full fails with "No space left on device", which drives the write-error
    // path.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    TemporaryFolder folder;
    // 100000 bytes is enough input to need more than one write.
    writeFile(folder / "in", test::randomBytes(100000, 7));
    ReadyCipher cipher;
    EXPECT_EQ(messageOf<EFileError>([&] { cipher.EncryptFile((folder / "in").string(), "/dev/full"); }),
              "Twofish: Error writing output file: /dev/full (No space left on device)");
    // The device must still be a character device afterwards, not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    // No partial or temporary output may be left in the folder.
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"in"});
}

TEST(FileErrors, OutputNamingTheInputIsRefused) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "sub");
    const std::string content = test::randomBytes(5000, 9);
    writeFile(folder / "in", content);
    std::filesystem::create_symlink(folder / "in", folder / "symlink");
    std::filesystem::create_hard_link(folder / "in", folder / "hardlink");

    // These are four names for one file: the plain path, a path through "..", a symbolic link and
    // a hard link. Each must be recognised as the input in both directions.
    for (const auto& output : {folder / "in", folder / "sub" / ".." / "in", folder / "symlink", folder / "hardlink"}) {
        ReadyCipher cipher;
        EXPECT_THAT(messageOf<EFileError>([&] { cipher.EncryptFile((folder / "in").string(), output.string()); }),
                    testing::HasSubstr("The output file is the input file"))
            << output;
        EXPECT_THROW(cipher.DecryptFile(output.string(), (folder / "in").string()), EFileError) << output;
    }
    // Refusal comes before any write, so the input is intact and no new file appears.
    EXPECT_EQ(readFile(folder / "in"), content);
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"hardlink", "in", "sub", "symlink"}));
}

// Inputs that EncryptFile cannot have written, with this key and IV.
struct Malformed {
    // Identifies the failing case in assertion output.
    const char* name;
    std::string content;
};

// Encrypts random leading blocks plus lastBlock in CBC with the fixed key and IV. It then cuts off
// the padding block that string encryption appends, so decrypting the file ends in lastBlock,
// whose last byte is read as the padding length. lastBlock must be 16 bytes long.
std::string encryptedWithLastPlainBlock(const std::string& lastBlock, std::size_t leadingBlocks) {
    ReadyCipher cipher(TCipherMode::CBC, TStringMode::smNormal);
    const std::string plain = test::randomBytes(16 * leadingBlocks, 11) + lastBlock;
    return cipher.EncryptString(plain).substr(0, plain.size()); // drop the real padding block
}

std::vector<Malformed> malformedInputs() {
    // The last byte claims 4 bytes of value 4, but one of those four holds 3.
    std::string disagreeing(16, '\x04');
    disagreeing[13] = '\x03';
    std::string paddingZero(16, 'x');
    paddingZero[15] = '\0';
    std::string paddingAbove16(16, 'x');
    // 0x11 is 17, one more than a block can pad.
    paddingAbove16[15] = '\x11';
    // A correctly padded file of 301 blocks. The cases below cut it short by one byte, and to 4097
    // bytes, which is one byte past 4096.
    const std::string valid = encryptedWithLastPlainBlock(std::string(16, '\x10'), 300);
    return {
        {"empty_input", ""},
        {"truncated_ciphertext", valid.substr(0, valid.size() - 1)},
        {"partial_block_at_chunk_end", valid.substr(0, 4097)},
        {"padding_byte_zero", encryptedWithLastPlainBlock(paddingZero, 0)},
        {"padding_byte_above_16", encryptedWithLastPlainBlock(paddingAbove16, 256)},
        {"padding_bytes_disagree", encryptedWithLastPlainBlock(disagreeing, 2)},
    };
}

// Each input must raise EInputError before any output is written. The old output stays, and no
// other file appears.
TEST(DecryptFile, RefusesInputsItCannotHaveWritten) {
    for (const Malformed& input : malformedInputs()) {
        TemporaryFolder folder;
        writeFile(folder / "in", input.content);
        writeFile(folder / "out", "previous output");
        ReadyCipher cipher;
        EXPECT_THAT(
            messageOf<EInputError>([&] { cipher.DecryptFile((folder / "in").string(), (folder / "out").string()); }),
            testing::StartsWith("Twofish: Input file"))
            << input.name;
        EXPECT_EQ(readFile(folder / "out"), "previous output") << input.name;
        EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"in", "out"})) << input.name;
    }
}

TEST(DecryptFile, AcceptsEveryValidPaddingLength) {
    TemporaryFolder folder;
    for (unsigned padding = 1; padding <= 16; ++padding) {
        // The block holds 16 - padding 'd' bytes and then padding bytes of that value. With one
        // leading block the result is 32 - padding bytes: padding 16 leaves only the 16-byte
        // leading block, and padding 1 leaves 31.
        const std::string block = std::string(16 - padding, 'd') + std::string(padding, static_cast<char>(padding));
        writeFile(folder / "in", encryptedWithLastPlainBlock(block, 1));
        ReadyCipher().DecryptFile((folder / "in").string(), (folder / "out").string());
        EXPECT_EQ(readFile(folder / "out").size(), 32 - padding) << padding;
    }
}

} // namespace

namespace {

TEST(FileProgress, ReportsEveryChunkAndStopsWithNothingWritten) {
    TemporaryFolder folder;
    const std::string plain = test::randomBytes(50000, 13);
    writeFile(folder / "in", plain);
    ReadyCipher().EncryptFile((folder / "in").string(), (folder / "encrypted").string());
    // 50000 is a multiple of 16 (3125 blocks), so the encrypted file is 50016 bytes: one whole
    // padding block more.
    const std::uint64_t encryptedSize = plain.size() / 16 * 16 + 16;

    for (const bool encrypt : {true, false}) {
        const std::string input = (folder / (encrypt ? "in" : "encrypted")).string();
        // Decryption progress is measured against the encrypted file's size.
        const std::uint64_t total = encrypt ? plain.size() : encryptedSize;
        ReadyCipher cipher;
        std::vector<std::uint64_t> reports;
        // Returning true lets the operation continue, and every report must carry the same total.
        cipher.FileProgress = [&](std::uint64_t done, std::uint64_t size) {
            EXPECT_EQ(size, total);
            reports.push_back(done);
            return true;
        };
        encrypt ? cipher.EncryptFile(input, (folder / "out").string())
                : cipher.DecryptFile(input, (folder / "out").string());
        EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end())) << encrypt;
        // Decryption reads larger pieces, to share each among the cores.
        const std::size_t piece = encrypt ? TTwofish::ChunkSize : TTwofish::kDecryptionPieceSize;
        // The count is one report per whole piece plus two more, and the last report equals the
        // total.
        EXPECT_EQ(reports.size(), total / piece + 2) << encrypt;
        EXPECT_EQ(reports.back(), total) << encrypt;

        writeFile(folder / "out", "previous output");
        ReadyCipher stopped;
        // Returning false once 20000 bytes are done cancels the run partway.
        stopped.FileProgress = [](std::uint64_t done, std::uint64_t) {
            return done < 20000;
        };
        EXPECT_EQ(messageOf<EOperationCancelled>([&] {
                      encrypt ? stopped.EncryptFile(input, (folder / "out").string())
                              : stopped.DecryptFile(input, (folder / "out").string());
                  }),
                  "Twofish: Operation cancelled");
        // Cancellation must leave the earlier output and no other new file.
        EXPECT_EQ(readFile(folder / "out"), "previous output");
        EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"encrypted", "in", "out"}));
    }
}

} // namespace
