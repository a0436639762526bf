// SPDX-License-Identifier: GPL-3.0-or-later
// velloquin-cli hide and extract as a process.

#include "ProcessRunner.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using velloquin::test::readFile;
using velloquin::test::runProcess;
using velloquin::test::writeFile;

using namespace std::string_literals;

namespace {

class CliHidingTest : public testing::Test {
protected:
    void SetUp() override {
        writeFile(m_folder / "pw", "Zq7-encrypt\n");
        writeFile(m_folder / "special", "open sesame!\n");
        writeFile(m_folder / "key", "my own key");
        writeFile(m_folder / "pp", "Rv4 lantern quarry mosaic\n");
        writeFile(m_folder / "carrier", velloquin::test::randomBytes(70000, 6));
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    velloquin::test::ProcessResult cli(std::vector<std::string> arguments, const std::string& input = {}) const {
        const std::vector<std::string> secrets = {"--password-file", path("pw"),   "--special-file",
                                                  path("special"),   "--key-file", path("key")};
        arguments.insert(arguments.begin() + 1, secrets.begin(), secrets.end());
        return runProcess(VELLOQUIN_CLI_PATH, arguments, input);
    }

    velloquin::test::TemporaryFolder m_folder;
};

TEST_F(CliHidingTest, HiddenBytesComeBackThroughFilesAndStandardStreams) {
    const std::string hidden = "first line\r\n\r\nbinary \x01\x02\r\x00\n tail\r\n"s;
    writeFile(m_folder / "embed", hidden);
    const auto hide = cli({"hide", path("carrier"), path("embed"), path("out")});
    ASSERT_EQ(hide.exitStatus, 0) << hide.standardError;
    EXPECT_EQ(readFile(m_folder / "out").substr(0, 70000), readFile(m_folder / "carrier"));

    const auto extracted = cli({"extract", path("out"), "-"});
    EXPECT_EQ(extracted.exitStatus, 0) << extracted.standardError;
    EXPECT_EQ(extracted.standardOutput, hidden);

    ASSERT_EQ(cli({"hide", path("carrier"), "-", path("piped")}, "from a pipe").exitStatus, 0);
    ASSERT_EQ(cli({"extract", path("piped"), path("back")}).exitStatus, 0);
    EXPECT_EQ(readFile(m_folder / "back"), "from a pipe");
}

TEST_F(CliHidingTest, StandardOutputTakesTheWholeOutput) {
    ASSERT_EQ(cli({"hide", path("carrier"), "-", path("file")}, "the message").exitStatus, 0);
    for (const std::string standardOutput : {"-", "/dev/stdout"}) {
        const auto hide = cli({"hide", path("carrier"), "-", standardOutput}, "the message");
        ASSERT_EQ(hide.exitStatus, 0) << standardOutput << hide.standardError;
        EXPECT_EQ(hide.standardOutput, readFile(m_folder / "file")) << standardOutput;

        const auto extract = cli({"extract", path("file"), standardOutput});
        ASSERT_EQ(extract.exitStatus, 0) << standardOutput << extract.standardError;
        EXPECT_EQ(extract.standardOutput, "the message") << standardOutput;
    }
    // A failed hide sends nothing: the carrier already holds this marker.
    const auto refused = cli({"hide", path("file"), "-", "-"}, "a second message");
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.standardOutput, "");
    EXPECT_THAT(refused.standardError, HasSubstr("This carrier already holds a message hidden with this special"));
    EXPECT_EQ(m_folder.fileNames(), (std::vector<std::string>{"carrier", "file", "key", "pp", "pw", "special"}));
}

TEST_F(CliHidingTest, ALargeMessageGoesThroughStandardStreamsAndOutOnlyWhenItAllDecrypts) {
    // Long enough for many reading chunks; the damage near the end would come
    // too late for a message streamed out in one pass.
    const std::string hidden = velloquin::test::randomBytes(3 * 1024 * 1024 + 5, 11);
    for (const bool protectedFormat : {false, true}) {
        SCOPED_TRACE(protectedFormat ? "protected" : "compatible");
        std::vector<std::string> hide = {"hide", path("carrier"), "-", path("out")};
        std::vector<std::string> extract = {"extract", path("out"), "-"};
        if (protectedFormat) {
            hide.insert(hide.begin() + 1, {"--protected", "--protected-password-file", path("pp")});
            extract.insert(extract.begin() + 1, {"--protected-password-file", path("pp")});
        }
        const auto hiding = cli(hide, hidden);
        ASSERT_EQ(hiding.exitStatus, 0) << hiding.standardError;
        const auto back = cli(extract);
        EXPECT_EQ(back.exitStatus, 0) << back.standardError;
        EXPECT_TRUE(back.standardOutput == hidden);

        // The last encrypted line, or the last sealed chunk, cut short.
        const std::string good = readFile(m_folder / "out");
        writeFile(m_folder / "damaged", good.substr(0, good.size() - 7) + "\r\n");
        extract[extract.size() - 2] = path("damaged");
        const auto refused = cli(extract);
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_EQ(refused.standardOutput.size(), 0U);
    }
}

TEST_F(CliHidingTest, ACarrierFromAPipeIsRefused) {
    writeFile(m_folder / "embed", "the message");
    const auto piped = cli({"hide", "/dev/stdin", path("embed"), path("out")}, readFile(m_folder / "carrier"));
    EXPECT_EQ(piped.exitStatus, 1);
    EXPECT_THAT(piped.standardError, HasSubstr("The carrier file /dev/stdin is not a regular file"));
    EXPECT_EQ(m_folder.fileNames(), (std::vector<std::string>{"carrier", "embed", "key", "pp", "pw", "special"}));
}

TEST_F(CliHidingTest, RefusalsWriteNothing) {
    writeFile(m_folder / "back", "previous");
    writeFile(m_folder / "other special", "open sesame?");
    const auto notFound = runProcess(VELLOQUIN_CLI_PATH,
                                     {"extract", "--password-file", path("pw"), "--special-file", path("other special"),
                                      "--key-file", path("key"), path("carrier"), path("back")});
    EXPECT_EQ(notFound.exitStatus, 1);
    EXPECT_EQ(notFound.standardError,
              "velloquin-cli: No hidden message found in " + path("carrier") + " with this special password.\n");
    EXPECT_EQ(readFile(m_folder / "back"), "previous");

    const auto sameFile = cli({"hide", path("carrier"), "-", path("carrier")}, "text");
    EXPECT_EQ(sameFile.exitStatus, 1);
    EXPECT_THAT(sameFile.standardError, HasSubstr("is the carrier file"));

    const auto twoReaders =
        runProcess(VELLOQUIN_CLI_PATH, {"hide", "--special-file", "-", path("carrier"), "-", path("out")});
    EXPECT_EQ(twoReaders.exitStatus, 2);
    EXPECT_EQ(m_folder.fileNames(),
              (std::vector<std::string>{"back", "carrier", "key", "other special", "pp", "pw", "special"}));
}

} // namespace
