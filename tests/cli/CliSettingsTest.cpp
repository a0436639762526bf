// SPDX-License-Identifier: GPL-3.0-or-later
// velloquin-cli and the stored settings: the settings command, and the
// passwords and cipher key the other commands take from the store.

#include "ProcessRunner.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velloquin;
using testing::HasSubstr;
using testing::Not;

namespace {

test::ProcessResult cli(const std::vector<std::string>& arguments, const std::string& input = {},
                        const std::vector<std::string>& environment = {}) {
    return test::runProcess(VELLOQUIN_CLI_PATH, arguments, input, environment);
}

std::filesystem::path settingsFile() {
    return std::filesystem::path(std::getenv("XDG_CONFIG_HOME")) / "Velloquin" / "Velloquin.conf";
}

std::string encryptedLine(const std::string& line, const std::string& password, const std::string& key) {
    TTwofish cipher;
    cipher.CipherMode = TCipherMode::CBC;
    cipher.KeySize = TKeySize::Small128;
    cipher.StringMode = TStringMode::smEncode;
    cipher.SetKeyString(key);
    cipher.SetIVString(password);
    return cipher.EncryptString(line);
}

void set(const std::string& key, const std::string& value) {
    const auto result = cli({"settings", "set", key}, value);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
}

TEST(CliSettingsTest, SetGetAndList) {
    set("wd", "800\n");
    set("ep", "  Zq7-encrypt  \n");
    EXPECT_EQ(cli({"settings", "get", "wd"}).standardOutput, "800\n");
    EXPECT_EQ(cli({"settings", "get", "ep"}).standardOutput, "Zq7-encrypt\n");
    EXPECT_EQ(cli({"settings", "get", "ht"}).standardOutput, "n/a\n");

    const auto list = cli({"settings", "list"});
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(list.standardOutput, "ep (secret, kept in the secret store)\nwd=800\n");

    const std::string file = test::readFile(settingsFile());
    EXPECT_THAT(file, HasSubstr("wd=800"));
    EXPECT_THAT(file, Not(HasSubstr("Zq7")));
}

TEST(CliSettingsTest, CommandsUseTheStoredPasswordsAndCipherKey) {
    const auto nothingStored = cli({"encrypt-text"}, "hello");
    EXPECT_EQ(nothingStored.exitStatus, 1);
    EXPECT_THAT(nothingStored.standardError, HasSubstr("no terminal to ask for the password"));

    set("ep", "Zq7-encrypt");
    EXPECT_EQ(cli({"encrypt-text"}, "hello").standardOutput, encryptedLine("hello", "Zq7-encrypt", "Velloquin"));
    set("ck", "my own key");
    const std::string encrypted = cli({"encrypt-text"}, "hello").standardOutput;
    EXPECT_EQ(encrypted, encryptedLine("hello", "Zq7-encrypt", "my own key"));

    // Decryption takes "dp", not "ep"; a password file still wins over the store.
    set("dp", "Zq7-encrypt");
    EXPECT_EQ(cli({"decrypt-text"}, encrypted).standardOutput, "hello");
    const test::TemporaryFolder folder;
    test::writeFile(folder / "pw", "something else");
    EXPECT_NE(cli({"encrypt-text", "--password-file", (folder / "pw").string()}, "hello").standardOutput, encrypted);
}

// A compatible file gives its password away (the password is its IV under a
// known key): the protected format has a password of its own, "pp".
TEST(CliSettingsTest, TheProtectedFormatUsesItsOwnPassword) {
    set("ep", "Zq7-encrypt");
    set("dp", "Zq7-encrypt");
    const std::string text = "contract";
    EXPECT_EQ(cli({"encrypt-text", "--protected"}, text).exitStatus, 1);
    set("pp", "Rv4 lantern quarry");
    const auto armoured = cli({"encrypt-text", "--protected"}, text);
    ASSERT_EQ(armoured.exitStatus, 0) << armoured.standardError;
    EXPECT_EQ(cli({"decrypt-text"}, armoured.standardOutput).standardOutput, text);

    const test::TemporaryFolder folder;
    test::writeFile(folder / "ep", "Zq7-encrypt");
    const auto withEp = cli({"decrypt-text", "--password-file", (folder / "ep").string()}, armoured.standardOutput);
    EXPECT_EQ(withEp.exitStatus, 1);
    EXPECT_THAT(withEp.standardError, HasSubstr("give the protected password with --protected-password-file"));
}

TEST(CliSettingsTest, AProtectedPasswordTooShortOrLikeTheCompatibleOnesIsRefused) {
    set("ep", "Zq7-encrypt");
    set("dp", "Zq7-decrypt");
    for (const char* refused : {"short", "Zq7-encrypt", "Zq7-decrypt\n"}) {
        const auto result = cli({"settings", "set", "pp"}, refused);
        EXPECT_EQ(result.exitStatus, 1) << refused;
        EXPECT_THAT(result.standardError, HasSubstr("nothing was stored")) << refused;
    }
    EXPECT_EQ(cli({"settings", "get", "pp"}).standardOutput, "n/a\n");
    set("pp", "Rv4 lantern quarry");
    EXPECT_EQ(cli({"settings", "get", "pp"}).standardOutput, "Rv4 lantern quarry\n");
    // Nor the other way round.
    const auto compatibleLikeProtected = cli({"settings", "set", "dp"}, "Rv4 lantern quarry");
    EXPECT_EQ(compatibleLikeProtected.exitStatus, 1);
    EXPECT_THAT(compatibleLikeProtected.standardError, HasSubstr("nothing was stored"));
    EXPECT_EQ(cli({"settings", "get", "dp"}).standardOutput, "Zq7-decrypt\n");
}

TEST(CliSettingsTest, UsageErrors) {
    struct Case {
        std::vector<std::string> arguments;
        const char* complaint;
    };
    for (const Case& c :
         {Case{{"settings"}, "wrong number of arguments"}, Case{{"settings", "get"}, "needs the name of a setting"},
          Case{{"settings", "get", "password"}, "unknown setting 'password'"},
          Case{{"settings", "set", "ep", "visible"}, "never takes the value from the command line"},
          Case{{"settings", "list", "ep"}, "usage: velloquin-cli settings"},
          Case{{"settings", "--key-file", "k", "list"}, "takes no --password-file"}}) {
        const auto result = cli(c.arguments);
        EXPECT_EQ(result.exitStatus, 2) << c.complaint;
        EXPECT_THAT(result.standardError, HasSubstr(c.complaint));
    }
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

TEST(CliSettingsTest, WithoutASecretStoreSecretsAreRefusedAndNothingIsWritten) {
    const std::vector<std::string> noSecretStore = {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"};
    const auto refused = cli({"settings", "set", "ep"}, "Zq7-encrypt\n", noSecretStore);
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_THAT(refused.standardError, HasSubstr("so 'ep' was not saved"));
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
    // Unreadable is not the same as missing: say so instead of answering "n/a".
    const auto unreadable = cli({"settings", "get", "ep"}, {}, noSecretStore);
    EXPECT_EQ(unreadable.exitStatus, 1);
    EXPECT_THAT(unreadable.standardError, HasSubstr("'ep' cannot be read"));
    EXPECT_EQ(unreadable.standardOutput, "");

    // Plain settings still work; listing shows them and says why the secrets are missing.
    EXPECT_EQ(cli({"settings", "set", "wd"}, "640\n", noSecretStore).exitStatus, 0);
    EXPECT_THAT(test::readFile(settingsFile()), Not(HasSubstr("Zq7")));
    const auto list = cli({"settings", "list"}, {}, noSecretStore);
    EXPECT_EQ(list.exitStatus, 1);
    EXPECT_EQ(list.standardOutput, "wd=640\n");
    EXPECT_THAT(list.standardError, HasSubstr("the secrets are not listed"));

    // The user's own cipher key may be in the silent store: the built-in one is no fallback.
    const test::TemporaryFolder folder;
    test::writeFile(folder / "pw", "Zq7-encrypt");
    test::writeFile(folder / "key", "my own key");
    const std::string passwordFile = (folder / "pw").string();
    const auto noKey = cli({"encrypt-text", "--password-file", passwordFile}, "hello", noSecretStore);
    EXPECT_EQ(noKey.exitStatus, 1);
    EXPECT_EQ(noKey.standardError, "velloquin-cli: no secret store answered, so 'ck' cannot be read; start the "
                                   "desktop's keyring (for example gnome-keyring) and try again, or give the cipher "
                                   "key with --key-file FILE\n");
    EXPECT_EQ(noKey.standardOutput, "");
    const auto keyFile = cli({"encrypt-text", "--password-file", passwordFile, "--key-file", (folder / "key").string()},
                             "hello", noSecretStore);
    EXPECT_EQ(keyFile.standardOutput, encryptedLine("hello", "Zq7-encrypt", "my own key"));
}

TEST(CliSettingsTest, CipherKeyTheCipherCannotTakeIsRefused) {
    for (const std::string& key : {std::string(), std::string(157, 'k')}) {
        const auto refused = cli({"settings", "set", "ck"}, key);
        EXPECT_EQ(refused.exitStatus, 1) << key.size();
        EXPECT_THAT(refused.standardError, HasSubstr("the cipher key must be 1 to 156 bytes long")) << key.size();
        EXPECT_EQ(cli({"settings", "get", "ck"}).standardOutput, "n/a\n");
    }
    set("ck", std::string(156, 'k'));
    EXPECT_EQ(cli({"encrypt-text", "--password-file", "/dev/null"}, "hello").standardOutput,
              encryptedLine("hello", "", std::string(156, 'k')));
}

} // namespace
