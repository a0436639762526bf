// SPDX-License-Identifier: GPL-3.0-or-later
// velloquin-cli and the stored settings: the settings command, and the
// passwords and cipher key the other commands take from the store.

#include "ProcessRunner.h"
#include "ProtectedText.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <csignal>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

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

struct TerminalRun {
    int exitStatus = -1;
    std::string screen; // what the terminal showed: questions, echoed line ends, messages
};

// Runs velloquin-cli on a pseudo-terminal of its own and types each of
// `answers` once a question ("Enter the ...") is on the screen, as a user at
// the keyboard would: the prompt switches the echo off, and drops what was
// typed before, only before it asks.
TerminalRun onTerminal(const std::vector<std::string>& arguments, const std::vector<std::string>& answers) {
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> argv = {const_cast<char*>(VELLOQUIN_CLI_PATH)};
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(VELLOQUIN_CLI_PATH, argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (child < 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    std::size_t answered = 0;
    std::size_t unanswered = 0; // where the screen may hold a question not yet answered
    for (;;) {
        pollfd ready{terminal, POLLIN, 0};
        if (::poll(&ready, 1, 60'000) <= 0) {
            ADD_FAILURE() << "velloquin-cli stopped answering; the screen so far:\n" << run.screen;
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) {
            break; // the program closed the terminal: it ended
        }
        run.screen.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t at;
             answered < answers.size() && (at = run.screen.find("Enter the", unanswered)) != std::string::npos;) {
            // The question ends with ": "; the echo is off once it is shown.
            const std::size_t end = run.screen.find(": ", at);
            if (end == std::string::npos) {
                break;
            }
            const std::string line = answers[answered++] + "\n";
            EXPECT_EQ(::write(terminal, line.data(), line.size()), static_cast<ssize_t>(line.size()));
            unanswered = end;
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

void set(const std::string& key, const std::string& value) {
    const auto result = cli({"settings", "set", key}, value);
    ASSERT_EQ(result.exitStatus, 0) << result.standardError;
}

TEST(CliSettingsTest, SetGetAndList) {
    set("wd", "800\n");
    set("ep", "  Zq7-encrypt  \n");
    EXPECT_EQ(cli({"settings", "get", "wd"}).standardOutput, "800\n");
    EXPECT_EQ(cli({"settings", "get", "ep"}).standardOutput, "  Zq7-encrypt  \n");
    EXPECT_EQ(cli({"settings", "get", "ht"}).standardOutput, "n/a\n");

    const auto list = cli({"settings", "list"});
    EXPECT_EQ(list.exitStatus, 0);
    EXPECT_EQ(list.standardOutput, "ep (secret, kept in the secret store)\nwd=800\n");

    const std::string file = test::readFile(settingsFile());
    EXPECT_THAT(file, HasSubstr("wd=800"));
    EXPECT_THAT(file, Not(HasSubstr("Zq7")));
}

// Every later start reads these values: one the window or a command could not
// take is refused with what the key takes (exit status 2), and nothing is stored.
TEST(CliSettingsTest, ValuesAKeyCannotTakeAreRefused) {
    struct Case {
        const char* key;
        std::string value;
        const char* takes;
    };
    for (const Case& c : {
             Case{"EncryptionFormat", "protected", "Compatible or Protected, spelt as here"},
             Case{"EncryptionFormat", "", "Compatible or Protected"},
             Case{"cboFontColor", "notacolor", "a colour name such as clMaroon"},
             Case{"cboFontColor", "$12345678", "with the top two zero"},
             Case{"cboFontColor", "-1", "a colour name"},
             Case{"seFontSz", "abc", "a whole number of points from 4 to 100"},
             Case{"seFontSz", "3", "from 4 to 100"},
             Case{"seFontSz", "101", "from 4 to 100"},
             Case{"seFontSz", "+8", "in decimal digits"},
             Case{"seFontSz", " 8", "in decimal digits"},
             Case{"wd", "0", "a whole number of pixels from 1 to 32767"},
             Case{"ht", "-600", "from 1 to 32767"},
             Case{"wd", "99999999999", "from 1 to 32767"},
             Case{"cboFontFace", "", "the name of a font"},
             Case{"cboFontFace", "Dejavu\tSans", "without control characters"},
             Case{"ep", "caf\xE9 latin-1", "text in UTF-8"},
             Case{"dp", std::string("nul\0inside", 10), "without NUL bytes"},
             Case{"pp", "7 chars", "a password of at least 8 characters"},
             Case{"pp", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4", "at least 8 characters"},
         }) {
        SCOPED_TRACE(std::string(c.key) + "=" + testing::PrintToString(c.value));
        const auto result = cli({"settings", "set", c.key}, c.value);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_THAT(result.standardError, HasSubstr(c.takes));
        EXPECT_THAT(result.standardError, HasSubstr("nothing was stored"));
        EXPECT_EQ(cli({"settings", "get", c.key}).standardOutput, "n/a\n");
    }
    // A secret is never echoed in the message; a plain value is.
    EXPECT_THAT(cli({"settings", "set", "pp"}, "short12").standardError, Not(HasSubstr("short12")));
    EXPECT_THAT(cli({"settings", "set", "seFontSz"}, "abc").standardError, HasSubstr("cannot store 'abc' as seFontSz"));

    // The forms the window reads are taken as given.
    for (const auto& [key, value] :
         {std::pair{"EncryptionFormat", "Protected"}, std::pair{"EncryptionFormat", "Compatible"},
          std::pair{"cboFontColor", "clmaroon"}, std::pair{"cboFontColor", "clWindowText"},
          std::pair{"cboFontColor", "$000080FF"}, std::pair{"cboFontColor", "clNone"}, std::pair{"seFontSz", "4"},
          std::pair{"seFontSz", "100"}, std::pair{"wd", "32767"}, std::pair{"ht", "1"},
          std::pair{"cboFontFace", "DejaVu Sans Mono"}}) {
        SCOPED_TRACE(std::string(key) + "=" + value);
        const auto result = cli({"settings", "set", key}, std::string(value) + "\n");
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(cli({"settings", "get", key}).standardOutput, std::string(value) + "\n");
    }
}

// One rule for every way a password comes in: its bytes are kept, blanks
// included; of a piped value only the one line break that echo adds goes.
TEST(CliSettingsTest, APipedPasswordKeepsItsBlanks) {
    struct Case {
        std::string piped;
        std::string stored;
    };
    for (const Case& c : {Case{"  abcdefgh  ", "  abcdefgh  "}, Case{"\tabcdefgh \n", "\tabcdefgh "},
                          Case{"abcdefgh\r\n", "abcdefgh"}, Case{"abcdefgh\n\n", "abcdefgh\n"}}) {
        SCOPED_TRACE(testing::PrintToString(c.piped));
        const auto result = cli({"settings", "set", "pp", "--allow-weak-password"}, c.piped);
        ASSERT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(cli({"settings", "get", "pp"}).standardOutput, c.stored + "\n");
    }
    // A text sealed with the stored password opens with the same bytes given any other way.
    ASSERT_EQ(cli({"settings", "set", "pp", "--allow-weak-password"}, "  abcdefgh  ").exitStatus, 0);
    const auto armoured = cli({"encrypt-text", "--protected", "--allow-weak-password"}, "contract");
    ASSERT_EQ(armoured.exitStatus, 0) << armoured.standardError;
    EXPECT_EQ(decryptProtectedText(armoured.standardOutput, "  abcdefgh  "), SecretString("contract"));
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

TEST(CliSettingsTest, AProtectedPasswordLikeTheCompatibleOnesIsRefused) {
    set("ep", "Zq7-encrypt");
    set("dp", "Zq7-decrypt");
    for (const char* refused : {"Zq7-encrypt", "Zq7-decrypt\n"}) {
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

// Each guess at a protected password costs an attacker one derivation, and
// the compatible passwords stored beside it are the first words tried.
TEST(CliSettingsTest, AWeakProtectedPasswordIsStoredOnlyWhenAllowed) {
    set("ep", "hunter2hunter2");
    struct Case {
        const char* password;
        bool weak;
    };
    for (const Case& c : {Case{"password", true}, Case{"hunter2hunter2!", true}, Case{"Velloquin2025!", true},
                          Case{"Rv4 lantern quarry", false}}) {
        SCOPED_TRACE(c.password);
        const std::string before = cli({"settings", "get", "pp"}).standardOutput;
        const auto result = cli({"settings", "set", "pp"}, c.password);
        if (c.weak) {
            EXPECT_EQ(result.exitStatus, 1);
            EXPECT_THAT(result.standardError, HasSubstr("easy to guess"));
            EXPECT_THAT(result.standardError, HasSubstr("--allow-weak-password"));
            EXPECT_EQ(cli({"settings", "get", "pp"}).standardOutput, before);
            const auto allowed = cli({"settings", "set", "pp", "--allow-weak-password"}, c.password);
            EXPECT_EQ(allowed.exitStatus, 0) << allowed.standardError;
        } else {
            EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        }
        EXPECT_EQ(cli({"settings", "get", "pp"}).standardOutput, c.password + std::string("\n"));
    }
}

// A typing error in a secret would make files that cannot be opened: on a
// terminal it is typed twice, and the protected password's strength is shown.
TEST(CliSettingsTest, OnATerminalASecretIsTypedTwice) {
    const auto mistyped = onTerminal({"settings", "set", "pp"}, {"Rv4 lantern quarry", "Rv4 lantern quary",
                                                                 "Tq8 orchard ladder", "Tq8 orchard ladder"});
    EXPECT_EQ(mistyped.exitStatus, 0) << mistyped.screen;
    EXPECT_THAT(mistyped.screen, HasSubstr("Enter the same value of pp again: "));
    EXPECT_THAT(mistyped.screen, HasSubstr("the value and its retyped copy differ; enter it again"));
    EXPECT_THAT(mistyped.screen, HasSubstr("Strength: about "));
    EXPECT_THAT(mistyped.screen, Not(HasSubstr("Weak:")));
    EXPECT_THAT(mistyped.screen, Not(HasSubstr("orchard"))) << "a secret is never echoed";
    EXPECT_EQ(cli({"settings", "get", "pp"}).standardOutput, "Tq8 orchard ladder\n");

    const auto neverTheSame = onTerminal({"settings", "set", "ck"}, {"k1", "k2", "k1", "k2", "k1", "k2"});
    EXPECT_EQ(neverTheSame.exitStatus, 1) << neverTheSame.screen;
    EXPECT_THAT(neverTheSame.screen, HasSubstr("differed 3 times; nothing was stored"));
    EXPECT_EQ(cli({"settings", "get", "ck"}).standardOutput, "n/a\n");

    const auto weak = onTerminal({"settings", "set", "pp"}, {"password1"});
    EXPECT_EQ(weak.exitStatus, 1) << weak.screen;
    EXPECT_THAT(weak.screen, HasSubstr("Weak: a few unrelated words make a far stronger password."));
    EXPECT_THAT(weak.screen, HasSubstr("--allow-weak-password"));
    EXPECT_EQ(cli({"settings", "get", "pp"}).standardOutput, "Tq8 orchard ladder\n");

    // A plain setting is no secret: asked once.
    const auto width = onTerminal({"settings", "set", "wd"}, {"640"});
    EXPECT_EQ(width.exitStatus, 0) << width.screen;
    EXPECT_THAT(width.screen, Not(HasSubstr("again")));
    EXPECT_EQ(cli({"settings", "get", "wd"}).standardOutput, "640\n");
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
        EXPECT_EQ(refused.exitStatus, 2) << key.size();
        EXPECT_THAT(refused.standardError, HasSubstr("a key of 1 to 156 bytes")) << key.size();
        EXPECT_EQ(cli({"settings", "get", "ck"}).standardOutput, "n/a\n");
    }
    set("ck", std::string(156, 'k'));
    EXPECT_EQ(cli({"encrypt-text", "--password-file", "/dev/null"}, "hello").standardOutput,
              encryptedLine("hello", "", std::string(156, 'k')));
}

} // namespace
