// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessRunner.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace velloquin;
using testing::HasSubstr;
using testing::StartsWith;
using velloquin::test::readFile;
using velloquin::test::runProcess;
using velloquin::test::writeFile;

namespace {

// Runs the tool with the given arguments, feeding `input` to its standard input; the result holds
// the exit status and both output streams.
test::ProcessResult cli(const std::vector<std::string>& arguments, const std::string& input = {}) {
    return runProcess(VELLOQUIN_CLI_PATH, arguments, input);
}

// The component prepared the way the window and the tool prepare it.
struct WindowCipher : TTwofish {
    // Builds the reference cipher the tests compare against byte for byte: CBC with a 128-bit key,
    // where the key string defaults to "Velloquin" and the password goes in as the
    // initialisation-vector string.
    explicit WindowCipher(const std::string& password, const std::string& key = "Velloquin") {
        CipherMode = TCipherMode::CBC;
        KeySize = TKeySize::Small128;
        StringMode = TStringMode::smEncode;
        SetKeyString(key);
        SetIVString(password);
    }
};

// Each test gets its own temporary folder with a password file holding "s3cret\n"; the tests
// expect the same output as WindowCipher("s3cret"), so the trailing line break is not part of the
// password.
class CliTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(m_folder / "password", "s3cret\n");
        m_passwordFile = (m_folder / "password").string();
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    test::TemporaryFolder m_folder;
    std::string m_passwordFile;
};

// Asking for help succeeds for the tool and for each command, and each command's help names both
// password options in lines of at most 80 columns; usage errors instead exit with 2 and print
// nothing on standard output.
TEST_F(CliTest, HelpAndUsageErrors) {
    const auto overview = cli({"--help"});
    EXPECT_EQ(overview.exitStatus, 0);
    EXPECT_THAT(overview.standardOutput, HasSubstr("encrypt-file"));
    for (const char* command : {"encrypt-file", "decrypt-file", "encrypt-text", "decrypt-text", "hide", "extract"}) {
        const auto help = cli({command, "--help"});
        EXPECT_EQ(help.exitStatus, 0) << command;
        EXPECT_THAT(help.standardOutput, HasSubstr("--password-file")) << command;
        EXPECT_THAT(help.standardOutput, HasSubstr("--protected-password-file")) << command;
        std::istringstream lines(help.standardOutput);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_LE(line.size(), 80U) << command << ": " << line;
        }
    }
    EXPECT_THAT(cli({"decrypt-file", "--help"}).standardOutput, HasSubstr("blanks included"));

    struct Case {
        std::vector<std::string> arguments;
        const char* complaint;
    };
    // Each case pairs bad arguments with a phrase the complaint must contain; the last one reads
    // the password from standard input while the text is also read from there.
    for (const Case& c : {Case{{}, "Usage"}, Case{{"frobnicate"}, "unknown command"},
                          Case{{"encrypt-file", "only-one"}, "wrong number of arguments"},
                          Case{{"encrypt-text", "a", "b", "c"}, "wrong number of arguments"},
                          Case{{"encrypt-text", "--verbose"}, "unknown option --verbose"},
                          Case{{"encrypt-text", "--password-file"}, "needs a file name"},
                          Case{{"encrypt-text", "--password-file=-"}, "standard input cannot hold both"}}) {
        const auto result = cli(c.arguments);
        EXPECT_EQ(result.exitStatus, 2) << c.complaint;
        EXPECT_THAT(result.standardError, HasSubstr(c.complaint));
        EXPECT_EQ(result.standardOutput, "");
    }
}

TEST_F(CliTest, FilesRoundTripAndMatchTheComponent) {
    // The sizes cover empty input, just under one 16-byte Twofish block, exactly one block, and
    // larger inputs; seeding with the size gives each size its own bytes.
    for (const std::size_t size : {0, 15, 16, 4096, 70000}) {
        const std::string plain = test::randomBytes(size, static_cast<std::uint32_t>(size));
        writeFile(m_folder / "plain", plain);

        const auto encrypted = cli({"encrypt-file", "--password-file", m_passwordFile, path("plain"), path("enc")});
        ASSERT_EQ(encrypted.exitStatus, 0) << encrypted.standardError;
        EXPECT_EQ(encrypted.standardError, "");
        EXPECT_EQ(encrypted.standardOutput, "");

        // The encrypted file must equal what the reference cipher writes for the same plaintext.
        WindowCipher("s3cret").EncryptFile(path("plain"), path("expected"));
        EXPECT_EQ(readFile(m_folder / "enc"), readFile(m_folder / "expected")) << size;

        // The "--option=value" form must work as well as the separate-word form.
        const auto decrypted = cli({"decrypt-file", "--password-file=" + m_passwordFile, path("enc"), path("dec")});
        ASSERT_EQ(decrypted.exitStatus, 0) << decrypted.standardError;
        EXPECT_EQ(readFile(m_folder / "dec"), plain) << size;
    }
}

TEST_F(CliTest, SecretsFromStandardInputAndKeyFile) {
    writeFile(m_folder / "plain", "payload");
    // The key file ends in "\r\n" and the reference uses "another key", so a trailing CRLF is
    // dropped from the key.
    writeFile(m_folder / "key", "another key\r\n");
    const auto result = cli(
        {"encrypt-file", "--password-file", "-", "--key-file", path("key"), path("plain"), path("enc")}, "s3cret\n");
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    WindowCipher("s3cret", "another key").EncryptFile(path("plain"), path("expected"));
    EXPECT_EQ(readFile(m_folder / "enc"), readFile(m_folder / "expected"));
}

TEST_F(CliTest, NoTerminalToAskOnIsAnError) {
    writeFile(m_folder / "plain", "payload");
    // There are no password options and standard input is not a terminal, so nothing can be asked:
    // exit status 1, the option is named, and no output file is created.
    const auto result = cli({"encrypt-file", path("plain"), path("enc")});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_THAT(result.standardError, StartsWith("velloquin-cli: "));
    EXPECT_THAT(result.standardError, HasSubstr("--password-file"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "enc"));
}

// The padding is checked before anything is written, so neither a file nor
// standard output (which cannot take back what it got) sees any plaintext.
TEST_F(CliTest, DamagedFileOnDecryptionWritesNothing) {
    writeFile(m_folder / "plain", test::randomBytes(600000, 3));
    ASSERT_EQ(cli({"encrypt-file", "--password-file", m_passwordFile, path("plain"), path("enc")}).exitStatus, 0);
    std::string damaged = readFile(m_folder / "enc");
    // The 600000 plaintext bytes span many blocks, so a decrypter that wrote as it went would
    // already have produced output before it reached this damaged last block.
    damaged.back() ^= 0x55; // the last block now decrypts to noise: no valid padding
    writeFile(m_folder / "enc", damaged);
    for (const std::string& output : {path("dec"), std::string("-")}) {
        const auto result = cli({"decrypt-file", "--password-file", m_passwordFile, path("enc"), output});
        EXPECT_EQ(result.exitStatus, 1) << output;
        EXPECT_THAT(result.standardError, HasSubstr("velloquin-cli: Twofish: Input file could not be decrypted"));
        EXPECT_EQ(result.standardOutput.size(), 0u) << output;
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder / "dec"));
}

TEST_F(CliTest, TheProgressLineIsDrawnOnlyWhenAsked) {
    {
        std::ofstream big(m_folder / "big", std::ios::binary);
        // Seeking to one byte short of 256 MiB and writing a single zero gives a 268435456-byte
        // file without writing all of its bytes.
        big.seekp(256LL * 1024 * 1024 - 1);
        big.put('\0');
    }
    // A carriage return followed by the terminal sequence that erases to the end of the line;
    // every redraw starts with it.
    const std::string erase = "\r\x1b[K";
    const auto start = std::chrono::steady_clock::now();
    const auto forced =
        cli({"encrypt-file", "--progress", "--password-file", m_passwordFile, path("big"), path("enc")});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(forced.exitStatus, 0) << forced.standardError;
    const std::string& line = forced.standardError;
    ASSERT_TRUE(line.starts_with(erase)) << line;
    EXPECT_TRUE(line.ends_with(erase)) << "the line is erased at the end";
    EXPECT_NE(line.find("% "), std::string::npos) << line;
    EXPECT_NE(line.find(" of 256.0 MiB"), std::string::npos) << line;
    EXPECT_NE(line.find("MiB/s"), std::string::npos) << line;
    EXPECT_NE(line.find(" left"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << "one line, redrawn in place";
    const auto redraws = std::count(line.begin(), line.end(), '\r');
    // The carriage returns are counted as redraws and allowed at ten a second plus two; a
    // 3.4-second run, for example, may redraw at most 36 times.
    EXPECT_LE(redraws, static_cast<long>(seconds * 10) + 2) << "at most ten times a second";

    // Standard error here is a pipe: by default nothing, and --quiet never.
    for (const char* option : {"--password-file", "--quiet"}) {
        // For "--password-file" the words are left as they are (the default case); "--quiet" is
        // put right after the command.
        std::vector<std::string> words = {"encrypt-file", "--password-file", m_passwordFile, path("big"), path("enc")};
        if (std::string(option) == "--quiet") {
            words.insert(words.begin() + 1, option);
        }
        const auto silent = cli(words);
        EXPECT_EQ(silent.exitStatus, 0);
        EXPECT_EQ(silent.standardError, "") << option;
    }
    // "--quiet" together with "--progress" is a usage error (status 2), reported even though no
    // password is given.
    const auto both = cli({"encrypt-file", "--quiet", "--progress", path("big"), path("enc")});
    EXPECT_EQ(both.exitStatus, 2);
}

TEST_F(CliTest, FileErrorsCarryTheEngineMessage) {
    const auto result = cli({"encrypt-file", "--password-file", m_passwordFile, path("missing"), path("enc")});
    EXPECT_EQ(result.exitStatus, 1);
    // The whole message is compared: the prefix, the engine's text, the path and the system's
    // error description, all on one line.
    EXPECT_EQ(result.standardError,
              "velloquin-cli: Twofish: Input file not found: " + path("missing") + " (No such file or directory)\n");
}

TEST_F(CliTest, TextLinesChainLikeTheEditor) {
    // The input ends lines in four ways (CRLF, LF, an empty line and a lone CR); each one ends a
    // line.
    const auto encrypted =
        cli({"encrypt-text", "--password-file", m_passwordFile}, "first line\r\nsecond\n\nlast\rafter cr\n");
    ASSERT_EQ(encrypted.exitStatus, 0) << encrypted.standardError;

    // One statement per line: the chain depends on the order of the calls.
    WindowCipher reference("s3cret");
    const std::string line1 = reference.EncryptString("first line");
    const std::string line2 = reference.EncryptString("second");
    const std::string line4 = reference.EncryptString("last");
    const std::string line5 = reference.EncryptString("after cr");
    // The line break at the end begins an empty last line, which stays empty.
    EXPECT_EQ(encrypted.standardOutput, line1 + "\r\n" + line2 + "\r\n\r\n" + line4 + "\r\n" + line5 + "\r\n");

    writeFile(m_folder / "cipher.txt", encrypted.standardOutput);
    const auto decrypted = cli({"decrypt-text", "--password-file", m_passwordFile, path("cipher.txt"), path("out")});
    ASSERT_EQ(decrypted.exitStatus, 0) << decrypted.standardError;
    // Decryption writes every line with a CRLF ending, including the line that was ended by a lone
    // CR.
    EXPECT_EQ(readFile(m_folder / "out"), "first line\r\nsecond\r\n\r\nlast\r\nafter cr\r\n");
}

TEST_F(CliTest, LongLinesAreHandledWhole) {
    const std::string longLine = test::randomBytes(100000, 5);
    std::string printable;
    for (const char c : longLine) {
        // Maps each random byte onto 'a' to 'z' so the 100000 characters form a single line with
        // no breaks; a byte of 200 gives 200 % 26 = 18, which is 's'.
        printable.push_back(static_cast<char>('a' + static_cast<unsigned char>(c) % 26));
    }
    writeFile(m_folder / "plain.txt", printable);
    ASSERT_EQ(cli({"encrypt-text", "--password-file", m_passwordFile, path("plain.txt"), path("enc.txt")}).exitStatus,
              0);
    // With no output path given, the decrypted text goes to standard output.
    const auto decrypted = cli({"decrypt-text", "--password-file", m_passwordFile, path("enc.txt")});
    ASSERT_EQ(decrypted.exitStatus, 0);
    EXPECT_EQ(decrypted.standardOutput, printable);
}

TEST_F(CliTest, UndecryptableLineIsNamedAndNothingIsWritten) {
    WindowCipher reference("s3cret");
    const std::string first = reference.EncryptString("one");
    // The first line is valid but the second is not, so a writer that went line by line would
    // already have written "one".
    writeFile(m_folder / "cipher.txt", first + "\r\nshort\r\n");
    const auto result = cli({"decrypt-text", "-q", "--password-file", m_passwordFile, path("cipher.txt"), path("out")});
    EXPECT_EQ(result.exitStatus, 1);
    // Even with -q, the error is printed, and it names the line by its number.
    EXPECT_EQ(result.standardError, "velloquin-cli: line 2: Twofish: Input not valid - too short\n");
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));
}

TEST_F(CliTest, StandardOutputRedirectedForAppendingIsAppendedTo) {
    writeFile(m_folder / "plain.txt", "appended line");
    writeFile(m_folder / "log.txt", "kept\n");
    // The shell opens the log for appending and the tool writes to the already-open stream;
    // "kept\n" must survive.
    const std::string script = std::string("'") + VELLOQUIN_CLI_PATH + "' encrypt-text --password-file '" +
                               m_passwordFile + "' '" + path("plain.txt") + "' >> '" + path("log.txt") + "'";
    const auto result = runProcess("/bin/sh", {"-c", script});
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
    WindowCipher reference("s3cret");
    // The input had no final line break, so the appended ciphertext has none either, unlike the
    // CRLF-ended lines in the test above.
    EXPECT_EQ(readFile(m_folder / "log.txt"), "kept\n" + reference.EncryptString("appended line"));
}

} // namespace
