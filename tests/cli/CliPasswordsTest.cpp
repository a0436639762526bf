// SPDX-License-Identifier: GPL-3.0-or-later
// velloquin-cli and the passwords of the two formats: each comes only from
// its own option or stored secret, never from the other's; compatible input,
// which gives its password away, is read only with consent once a protected
// password exists; new protected passwords are asked twice and weak ones
// refused.

#include "PrivateDesktopSession.h"
#include "ProcessRunner.h"
#include "ProtectedFile.h"
#include "TerminalRunner.h"
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <optional>

using namespace velloquin;
using testing::HasSubstr;
using testing::Not;
using velloquin::test::readFile;
using velloquin::test::runProcess;
using velloquin::test::writeFile;

namespace {

constexpr const char* kProtectedPassword = "Rv4 lantern quarry mosaic";
constexpr const char* kCompatiblePassword = "Zq7-encrypt";

class CliPasswords : public testing::Test {
protected:
    void SetUp() override {
        writeFile(m_folder / "pp", std::string(kProtectedPassword) + "\n");
        writeFile(m_folder / "ep", std::string(kCompatiblePassword) + "\n");
        writeFile(m_folder / "key", "Velloquin");
        writeFile(m_folder / "plain", "the plain bytes");
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }
    test::ProcessResult cli(const std::vector<std::string>& arguments, const std::string& input = {}) const {
        return runProcess(VELLOQUIN_CLI_PATH, arguments, input);
    }
    std::vector<std::string> protectedOption() const { return {"--protected-password-file", path("pp")}; }
    std::vector<std::string> compatibleOptions() const {
        return {"--password-file", path("ep"), "--key-file", path("key")};
    }
    // A protected file, a compatible file forged from it by changing its
    // first byte, a protected text and a compatible one.
    void makeInputs() {
        ASSERT_EQ(cli({"encrypt-file", "--protected", "--protected-password-file", path("pp"), path("plain"),
                       path("protected file")})
                      .exitStatus,
                  0);
        std::string forged = readFile(m_folder / "protected file");
        forged[0] = 'X';
        writeFile(m_folder / "forged file", forged);
        const auto protectedText =
            cli({"encrypt-text", "--protected", "--protected-password-file", path("pp"), path("plain")});
        ASSERT_EQ(protectedText.exitStatus, 0) << protectedText.standardError;
        writeFile(m_folder / "protected text", protectedText.standardOutput);
        const auto compatibleText = cli({"encrypt-text", "--password-file", path("ep"), "--key-file", path("key"),
                                         path("plain"), path("compatible text")});
        ASSERT_EQ(compatibleText.exitStatus, 0) << compatibleText.standardError;
        ASSERT_EQ(cli({"encrypt-file", "--password-file", path("ep"), "--key-file", path("key"), path("plain"),
                       path("compatible file")})
                      .exitStatus,
                  0);
    }

    test::TemporaryFolder m_folder;
};

std::vector<std::string> joined(std::vector<std::string> words, const std::vector<std::string>& more) {
    words.insert(words.end(), more.begin(), more.end());
    return words;
}

// The user binds a password to a format; the input never does. An input in
// the other format, or a new encryption in it, is refused, names the option
// it needs, and writes nothing.
TEST_F(CliPasswords, EachFormatTakesOnlyThePasswordOfItsOwnOption) {
    makeInputs();
    struct Case {
        std::vector<std::string> command;
        std::string input;
        bool protectedOption;
        int exitStatus;
        const char* named;
    };
    const Case cases[] = {
        {{"decrypt-file"}, "forged file", true, 1, "--password-file"},
        {{"decrypt-file"}, "compatible file", true, 1, "--password-file"},
        {{"decrypt-file"}, "protected file", false, 1, "--protected-password-file"},
        {{"decrypt-text"}, "compatible text", true, 1, "--password-file"},
        {{"decrypt-text"}, "protected text", false, 1, "--protected-password-file"},
        {{"encrypt-file", "--protected"}, "plain", false, 2, "--protected-password-file"},
        {{"encrypt-text", "--protected"}, "plain", false, 2, "--protected-password-file"},
        {{"encrypt-file"}, "plain", true, 2, "--password-file"},
        {{"encrypt-text"}, "plain", true, 2, "--password-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command[0] + " " + c.input + (c.protectedOption ? " with the protected option" : ""));
        const auto result = cli(joined(joined(c.command, c.protectedOption ? protectedOption() : compatibleOptions()),
                                       {path(c.input), path("out")}));
        EXPECT_EQ(result.exitStatus, c.exitStatus);
        EXPECT_THAT(result.standardError, HasSubstr(c.named));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));
    }
    // Each input opens with its own format's option.
    for (const auto& [command, input, options] : {std::tuple{"decrypt-file", "protected file", protectedOption()},
                                                  std::tuple{"decrypt-text", "protected text", protectedOption()},
                                                  std::tuple{"decrypt-file", "compatible file", compatibleOptions()},
                                                  std::tuple{"decrypt-text", "compatible text", compatibleOptions()}}) {
        const auto result = cli(joined(joined({command}, options), {path(input), "-"}));
        EXPECT_EQ(result.exitStatus, 0) << input << result.standardError;
        EXPECT_EQ(result.standardOutput, "the plain bytes") << input;
    }
}

// Known together, the two passwords must differ: the compatible one is
// recovered from any of its files, and would give the protected one away.
TEST_F(CliPasswords, TheTwoOptionsWithTheSameValueAreRefused) {
    makeInputs();
    writeFile(m_folder / "pp as ep", std::string(kProtectedPassword) + "\r\n");
    const std::vector<std::string> both = {"--password-file", path("pp as ep"), "--protected-password-file",
                                           path("pp"),        "--key-file",     path("key")};
    for (const auto& command : std::vector<std::vector<std::string>>{
             {"encrypt-file", "--protected", path("plain"), path("out")},
             {"encrypt-file", path("plain"), path("out")},
             {"decrypt-file", path("protected file"), path("out")},
             {"decrypt-file", "--compatible", path("forged file"), path("out")},
             {"decrypt-text", "--compatible", path("compatible text"), path("out")}}) {
        SCOPED_TRACE(testing::PrintToString(command));
        const auto result = cli(joined({command[0]}, joined(both, {command.begin() + 1, command.end()})));
        EXPECT_EQ(result.exitStatus, 1);
        EXPECT_THAT(result.standardError, HasSubstr("is the same as"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));
    }
}

// Compatible input can be forged without any password. Once a protected
// password exists, it is read only when --compatible says so; whenever it is
// read, standard error says so, terminal or not, unless -q.
TEST_F(CliPasswords, CompatibleInputIsReadOnlyWithConsentOnceAProtectedPasswordExists) {
    makeInputs();
    const std::vector<std::string> secrets = joined(compatibleOptions(), protectedOption());
    for (const auto& [command, input] :
         {std::pair{"decrypt-file", "compatible file"}, std::pair{"decrypt-text", "compatible text"}}) {
        SCOPED_TRACE(command);
        const auto refused = cli(joined(joined({command}, secrets), {path(input), path("out")}));
        EXPECT_EQ(refused.exitStatus, 1);
        EXPECT_THAT(refused.standardError, HasSubstr("--compatible"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));

        const auto consented = cli(joined(joined({command, "--compatible"}, secrets), {path(input), "-"}));
        EXPECT_EQ(consented.exitStatus, 0) << consented.standardError;
        EXPECT_EQ(consented.standardOutput, "the plain bytes");
        EXPECT_THAT(consented.standardError, HasSubstr("is in the compatible format"));

        const auto withoutProtected = cli(joined(joined({command}, compatibleOptions()), {path(input), "-"}));
        EXPECT_EQ(withoutProtected.exitStatus, 0) << withoutProtected.standardError;
        EXPECT_THAT(withoutProtected.standardError, HasSubstr("is in the compatible format"));

        const auto quiet = cli(joined(joined({command, "-q", "--compatible"}, secrets), {path(input), "-"}));
        EXPECT_EQ(quiet.exitStatus, 0) << quiet.standardError;
        EXPECT_EQ(quiet.standardError, "");
    }
}

// A weak protected password is refused without a terminal, with the option
// that overrides it named; the user's other passwords count as words an
// attacker tries first.
TEST_F(CliPasswords, AWeakProtectedPasswordIsRefusedUnlessAllowed) {
    writeFile(m_folder / "weak", "password\n");
    writeFile(m_folder / "strong alone", "Mizzen-Quoll-Tarn7\n");
    writeFile(m_folder / "its compatible form", "mizzen-quoll-tarn7\n");
    ASSERT_EQ(cli({"encrypt-file", "--protected", "--protected-password-file", path("strong alone"), path("plain"),
                   path("strong")})
                  .exitStatus,
              0);
    struct Case {
        const char* passwordFile;
        std::vector<std::string> more;
    };
    for (const Case& c : {Case{"weak", {}}, Case{"strong alone", {"--password-file", path("its compatible form")}}}) {
        for (const auto& [encrypt, decrypt] :
             {std::pair{"encrypt-file", "decrypt-file"}, std::pair{"encrypt-text", "decrypt-text"}}) {
            SCOPED_TRACE(std::string(encrypt) + " " + c.passwordFile);
            const auto secrets = joined({"--protected-password-file", path(c.passwordFile)}, c.more);
            const auto refused = cli(joined(joined({encrypt, "--protected"}, secrets), {path("plain"), path("out")}));
            EXPECT_EQ(refused.exitStatus, 1);
            EXPECT_THAT(refused.standardError, HasSubstr("is easy to guess"));
            EXPECT_THAT(refused.standardError, HasSubstr("--allow-weak-password"));
            EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));

            const auto allowed = cli(joined(joined({encrypt, "--protected", "--allow-weak-password"}, secrets),
                                            {path("plain"), path("out")}));
            EXPECT_EQ(allowed.exitStatus, 0) << allowed.standardError;
            EXPECT_THAT(allowed.standardError, HasSubstr("used anyway"));
            // What a weak password locked, it opens without being asked.
            const auto back = cli({decrypt, "--protected-password-file", path(c.passwordFile), path("out"), "-"});
            EXPECT_EQ(back.exitStatus, 0) << back.standardError;
            EXPECT_EQ(back.standardOutput, "the plain bytes");
            std::filesystem::remove(m_folder / "out");
        }
    }
}

// The length a stored password must have is no rule for opening a file: a
// short password, typed or from a file, opens what it locked.
TEST_F(CliPasswords, AShortPasswordOpensWhatItLocked) {
    encryptProtectedFile(path("plain"), path("sealed"), "Zx9!q", nullptr);
    writeFile(m_folder / "short", "Zx9!q");
    const auto fromFile = cli({"decrypt-file", "--protected-password-file", path("short"), path("sealed"), "-"});
    EXPECT_EQ(fromFile.exitStatus, 0) << fromFile.standardError;
    EXPECT_EQ(fromFile.standardOutput, "the plain bytes");

    const auto typed = test::runOnTerminal(VELLOQUIN_CLI_PATH, {"decrypt-file", path("sealed"), path("typed")},
                                           {{"Enter the protected password: ", "Zx9!q"}});
    EXPECT_EQ(typed.exitStatus, 0) << typed.screen;
    EXPECT_THAT(typed.screen, Not(HasSubstr("stored")));
    EXPECT_EQ(readFile(m_folder / "typed"), "the plain bytes");

    const auto wrong = test::runOnTerminal(VELLOQUIN_CLI_PATH, {"decrypt-file", path("sealed"), path("wrong")},
                                           {{"Enter the protected password: ", "Zx9!r"}});
    EXPECT_EQ(wrong.exitStatus, 1);
    EXPECT_THAT(wrong.screen, HasSubstr("Wrong password, or the file was changed."));
}

// A new protected password is typed twice, with its strength shown between,
// so that a typo never locks a file for good.
TEST_F(CliPasswords, ANewProtectedPasswordIsTypedTwiceWithItsStrength) {
    for (const char* command : {"encrypt-file", "encrypt-text"}) {
        SCOPED_TRACE(command);
        const auto typed =
            test::runOnTerminal(VELLOQUIN_CLI_PATH, {command, "--protected", path("plain"), path("sealed")},
                                {{"Enter the new protected password: ", kProtectedPassword},
                                 {"Retype the new protected password: ", kProtectedPassword}});
        EXPECT_EQ(typed.exitStatus, 0) << typed.screen;
        EXPECT_THAT(typed.screen, HasSubstr("Strength: about "));
        EXPECT_THAT(typed.screen, Not(HasSubstr("Weak")));
        const auto back = cli({std::string(command) == "encrypt-file" ? "decrypt-file" : "decrypt-text",
                               "--protected-password-file", path("pp"), path("sealed"), "-"});
        EXPECT_EQ(back.exitStatus, 0) << back.standardError;
        EXPECT_EQ(back.standardOutput, "the plain bytes");
        std::filesystem::remove(m_folder / "sealed");

        const auto mistyped =
            test::runOnTerminal(VELLOQUIN_CLI_PATH, {command, "--protected", path("plain"), path("sealed")},
                                {{"Enter the new protected password: ", kProtectedPassword},
                                 {"Retype the new protected password: ", "Rv4 lantern quarry mosaik"}});
        EXPECT_EQ(mistyped.exitStatus, 1);
        EXPECT_THAT(mistyped.screen, HasSubstr("differs from the first"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "sealed"));

        const auto weak = test::runOnTerminal(
            VELLOQUIN_CLI_PATH, {command, "--protected", path("plain"), path("sealed")},
            {{"Enter the new protected password: ", "password"}, {"Retype the new protected password: ", "password"}});
        EXPECT_EQ(weak.exitStatus, 1);
        EXPECT_THAT(weak.screen, HasSubstr("Weak: a few unrelated words"));
        EXPECT_THAT(weak.screen, HasSubstr("--allow-weak-password"));
        EXPECT_FALSE(std::filesystem::exists(m_folder / "sealed"));
    }
}

// --accept-cost names the limit for memory and passes alike; what new
// encryptions ask for is always accepted.
TEST_F(CliPasswords, AcceptCostIsTheLimitForBothDimensions) {
    const protected_format::Argon2Cost defaults = protected_format::kDefaultCost;
    struct Case {
        protected_format::Argon2Cost cost;
        const char* accepted;
        bool opens;
    };
    for (const Case& c : {Case{{1024, 8, 1}, "1,3", false}, Case{{1024, 8, 1}, "1,8", true},
                          Case{{96 * 1024, 1, 1}, "80,3", false}, Case{defaults, "1,1", true}}) {
        SCOPED_TRACE(testing::PrintToString(c.accepted) + " for " + std::to_string(c.cost.memoryKiB) + " KiB, " +
                     std::to_string(c.cost.passes) + " passes");
        encryptProtectedFile(path("plain"), path("sealed"), kProtectedPassword, nullptr, c.cost);
        const auto result = cli({"decrypt-file", "--accept-cost", c.accepted, "--protected-password-file", path("pp"),
                                 path("sealed"), "-"});
        EXPECT_EQ(result.exitStatus, c.opens ? 0 : 1) << result.standardError;
        if (!c.opens) {
            EXPECT_THAT(result.standardError, HasSubstr("asks for"));
            EXPECT_EQ(result.standardOutput, "");
        }
    }
}

// The key of a protected text sent to standard output is derived once,
// though the text is read twice (once to verify it, once to send it).
TEST_F(CliPasswords, AProtectedTextToStandardOutputDerivesItsKeyOnce) {
    const auto armoured = cli({"encrypt-text", "--protected", "--protected-password-file", path("pp"), path("plain")});
    ASSERT_EQ(armoured.exitStatus, 0) << armoured.standardError;
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    // A preloaded library comes before the sanitizer's runtime, which it allows with this.
    const std::string asanOptions =
        std::string("ASAN_OPTIONS=") + (sanitizerOptions ? sanitizerOptions : "") + ":verify_asan_link_order=0";
    for (const std::string& input : {std::string("-"), path("armoured")}) {
        SCOPED_TRACE(input);
        writeFile(m_folder / "armoured", armoured.standardOutput);
        std::filesystem::remove(m_folder / "calls");
        const auto result = runProcess(
            VELLOQUIN_CLI_PATH, {"decrypt-text", "--protected-password-file", path("pp"), input, "-"},
            input == "-" ? armoured.standardOutput : std::string(),
            {std::string("LD_PRELOAD=") + ARGON2_CALL_COUNTER_PATH, "ARGON2_CALLS_FILE=" + path("calls"), asanOptions});
        EXPECT_EQ(result.exitStatus, 0) << result.standardError;
        EXPECT_EQ(result.standardOutput, "the plain bytes");
        EXPECT_EQ(readFile(m_folder / "calls"), "1");
    }

    // A hidden message to standard output: one derivation for the marker, one
    // for the message's key, whose second pass takes the keys of the first.
    writeFile(m_folder / "special", "Orchid tundra 47 velvet");
    writeFile(m_folder / "carrier", "a carrier of a few bytes");
    const auto hidden = cli({"hide", "--protected", "--protected-password-file", path("pp"), "--special-file",
                             path("special"), path("carrier"), path("plain"), path("hidden")});
    ASSERT_EQ(hidden.exitStatus, 0) << hidden.standardError;
    std::filesystem::remove(m_folder / "calls");
    const auto extracted = runProcess(
        VELLOQUIN_CLI_PATH,
        {"extract", "--protected-password-file", path("pp"), "--special-file", path("special"), path("hidden"), "-"},
        {}, {std::string("LD_PRELOAD=") + ARGON2_CALL_COUNTER_PATH, "ARGON2_CALLS_FILE=" + path("calls"), asanOptions});
    EXPECT_EQ(extracted.exitStatus, 0) << extracted.standardError;
    EXPECT_EQ(extracted.standardOutput, "the plain bytes");
    EXPECT_EQ(readFile(m_folder / "calls"), "2");
}

// The environment variables a private desktop session sets, put back when it ends.
class OwnSecretStore {
public:
    OwnSecretStore() {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        m_session.emplace(test::PrivateDesktopSession::SecretService::Running);
    }
    ~OwnSecretStore() {
        m_session.reset();
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    OwnSecretStore(const OwnSecretStore&) = delete;
    OwnSecretStore& operator=(const OwnSecretStore&) = delete;

private:
    static constexpr const char* kVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR",
                                                 "DBUS_SESSION_BUS_ADDRESS"};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
    std::optional<test::PrivateDesktopSession> m_session;
};

// A stored protected password counts as one that exists, and never serves
// the compatible format, even given under the compatible option.
TEST_F(CliPasswords, TheStoredProtectedPasswordNeverServesTheCompatibleFormat) {
    makeInputs();
    const OwnSecretStore store;
    ASSERT_EQ(cli({"settings", "set", "pp"}, std::string(kProtectedPassword) + "\n").exitStatus, 0);

    const auto withoutConsent = cli({"decrypt-file", "--password-file", path("ep"), "--key-file", path("key"),
                                     path("compatible file"), path("out")});
    EXPECT_EQ(withoutConsent.exitStatus, 1);
    EXPECT_THAT(withoutConsent.standardError, HasSubstr("--compatible"));

    writeFile(m_folder / "pp as ep", kProtectedPassword);
    const auto forged = cli({"decrypt-file", "--compatible", "--password-file", path("pp as ep"), "--key-file",
                             path("key"), path("forged file"), path("out")});
    EXPECT_EQ(forged.exitStatus, 1);
    EXPECT_THAT(forged.standardError, HasSubstr("is the same as the stored protected password ('pp')"));
    EXPECT_FALSE(std::filesystem::exists(m_folder / "out"));

    const auto stored = cli({"decrypt-file", path("protected file"), "-"});
    EXPECT_EQ(stored.exitStatus, 0) << stored.standardError;
    EXPECT_EQ(stored.standardOutput, "the plain bytes");
}

} // namespace
