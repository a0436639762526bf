// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextLines.h"

#include "ProcessRunner.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <gtest/gtest.h>

using namespace velloquin;
using Lines = std::vector<std::string>;

namespace {

// An input text and the lines splitLines must give for it.
struct SplitCase {
    const char* text;
    Lines lines;
};

// This prints a failing parameter as its quoted text.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << testing::PrintToString(std::string(c.text));
}

class SplitLines : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitLines, BreaksAtEveryKindOfLineEnd) {
    EXPECT_EQ(cli::splitLines(GetParam().text), GetParam().lines);
}

// CR, LF and CR LF each count as one break, but LF followed by CR counts as two: "a\n\r" gives
// three lines. Text ending in a break gives a trailing empty line, and empty text gives no lines
// at all.
INSTANTIATE_TEST_SUITE_P(Cases, SplitLines,
                         testing::Values(SplitCase{"", {}}, SplitCase{"a", {"a"}}, SplitCase{"a\n", {"a", ""}},
                                         SplitCase{"a\r\nb", {"a", "b"}}, SplitCase{"a\rb\nc\r\n", {"a", "b", "c", ""}},
                                         SplitCase{"a\n\nb", {"a", "", "b"}}, SplitCase{"\n", {"", ""}},
                                         SplitCase{"a\r\n\r\n", {"a", "", ""}}, SplitCase{"a\n\r", {"a", "", ""}},
                                         SplitCase{"\r\r", {"", "", ""}}));

// Joining {"a", ""}, which is what splitLines("a\n") gives, yields "a\r\n".
TEST(JoinLines, UsesCRLFBetweenLinesOnly) {
    EXPECT_EQ(cli::joinLines({}), "");
    EXPECT_EQ(cli::joinLines({"a"}), "a");
    EXPECT_EQ(cli::joinLines({"a", "", "b"}), "a\r\n\r\nb");
}

// Every instance starts from the same key, IV and CBC mode. Separate instances therefore begin
// from identical chaining state.
struct ReadyCipher : TTwofish {
    ReadyCipher() {
        CipherMode = TCipherMode::CBC;
        SetKeyString("Velloquin");
        SetIVString("pass");
    }
};

TEST(LinePasses, LinesChainAndEmptyLinesDoNotAdvanceTheChain) {
    Lines lines = {"first", "", "second"};
    ReadyCipher cipher;
    cli::encryptLines(cipher, lines);

    // One reference instance encrypts "first" and then "second", with nothing for the empty line.
    // The match shows the empty line is kept as is and never passes through the cipher.
    ReadyCipher reference;
    const std::string first = reference.EncryptString("first");
    const std::string second = reference.EncryptString("second");
    EXPECT_EQ(lines, (Lines{first, "", second}));

    // A fresh instance is needed because encryption advanced the first one's state.
    ReadyCipher decryptor;
    cli::decryptLines(decryptor, lines);
    EXPECT_EQ(lines, (Lines{"first", "", "second"}));
}

TEST(LinePasses, DecryptionIsAllOrNothing) {
    Lines lines = {"first", "second", "third"};
    ReadyCipher cipher;
    cli::encryptLines(cipher, lines);
    // "damaged" has 7 characters, too short to decrypt. The error names the line counting from 1.
    lines[1] = "damaged";
    const Lines before = lines;

    ReadyCipher decryptor;
    try {
        cli::decryptLines(decryptor, lines);
        FAIL() << "a line of 7 characters cannot be decrypted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "line 2: Twofish: Input not valid - too short");
    }
    // Every line, including the first one before the damaged one, keeps its encrypted text.
    EXPECT_EQ(lines, before);
}

// encrypt-text and decrypt-text give every line back, empty ones at the end
// included, with CR LF (the editor's line break) between them.
TEST(TextRoundTrip, EveryLineComesBack) {
    // The password and key files sit in a folder of the test's own, passed to both commands.
    const test::TemporaryFolder folder;
    test::writeFile(folder / "pw", "Zq7-encrypt");
    test::writeFile(folder / "key", "a key of our own");
    const std::vector<std::string> secrets = {"--password-file", (folder / "pw").string(), "--key-file",
                                              (folder / "key").string()};
    const auto run = [&secrets](const char* command, const std::string& input) {
        std::vector<std::string> arguments = {command};
        arguments.insert(arguments.end(), secrets.begin(), secrets.end());
        return test::runProcess(VELLOQUIN_CLI_PATH, arguments, input);
    };
    struct Case {
        std::string text;
        std::string back;
    };
    // Each LF comes back as CR LF. For example, "a\n\n" splits into {"a", "", ""} and joins to
    // "a\r\n\r\n". Empty input comes back empty.
    for (const Case& c :
         {Case{"a", "a"}, Case{"a\n", "a\r\n"}, Case{"a\n\n", "a\r\n\r\n"}, Case{"a\n\n\n", "a\r\n\r\n\r\n"},
          Case{"\n", "\r\n"}, Case{"a\r\n\r\n", "a\r\n\r\n"}, Case{"", ""}}) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        const auto encrypted = run("encrypt-text", c.text);
        ASSERT_EQ(encrypted.exitStatus, 0) << encrypted.standardError;
        // decrypt-text is fed encrypt-text's standard output unchanged.
        const auto decrypted = run("decrypt-text", encrypted.standardOutput);
        EXPECT_EQ(decrypted.exitStatus, 0) << decrypted.standardError;
        EXPECT_EQ(decrypted.standardOutput, c.back);
    }
}

} // namespace
