// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsCommand.h"

#include "PasswordStrength.h"
#include "QtText.h"
#include "SecretInput.h"
#include "SecretText.h"
#include "SecureWipe.h"
#include "SettingValues.h"
#include "SettingsErrors.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace velloquin::cli {

using namespace std::string_literals;

namespace {

// A key's name or a value between single quotes. Built by appending: GCC 12
// reports a false -Wrestrict in the optimised form of "'" + std::string(text) + "'".
std::string quoted(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 2);
    result.push_back('\'');
    result.append(text);
    result.push_back('\'');
    return result;
}

using settings::isSecretKey;
using settings::kMissing;

std::string knownKeys() {
    std::string names;
    for (const auto key : settings::kAllKeys) {
        names += names.empty() ? "" : ", ";
        names += key;
    }
    return names;
}

const std::string& checkedKey(const Arguments& arguments) {
    if (arguments.operands.size() < 2) {
        throw UsageError("settings " + arguments.operands[0] + " needs the name of a setting (" + knownKeys() + ")");
    }
    const std::string& key = arguments.operands[1];
    if (!settings::isKnownKey(key)) {
        throw UsageError("unknown setting '" + key + "'; the settings are " + knownKeys());
    }
    return key;
}

// A secret cannot be told apart from a missing one when the secret store is silent.
void requireSecretStore(settings::TSettingsStore& store, std::string_view consequence) {
    if (store.SecretStorage() == settings::TSecretStorage::Unavailable) {
        throw std::runtime_error(settings::secretStoreSilentMessage(consequence));
    }
}

// Whether the stored `key` holds `value`.
bool storedValueIs(settings::TSettingsStore& store, std::string_view key, const QString& value) {
    QString stored = store.ReadSetting(qtText(settings::kSection), qtText(key));
    settings::wipeSecret(store.SettingValue);
    const bool same = stored == value;
    settings::wipeSecret(stored);
    return same;
}

// The protected format's password must not be one the compatible format gives
// away: "pp" never equals "ep" or "dp", whichever is set last.
void checkPasswordsApart(settings::TSettingsStore& store, std::string_view key, const QString& password) {
    const auto others =
        key == settings::kProtectedPassword
            ? std::vector<std::string_view>{settings::kEncryptionPassword, settings::kDecryptionPassword}
            : std::vector<std::string_view>{settings::kProtectedPassword};
    for (const auto other : others) {
        if (storedValueIs(store, other, password)) {
            throw std::runtime_error("'pp' must differ from 'ep' and 'dp', and this is the value of '" +
                                     std::string(other) +
                                     "': a compatible file gives its password away to anyone who knows how the "
                                     "file begins; nothing was stored");
        }
    }
}

bool isPasswordKey(std::string_view key) {
    return key == settings::kEncryptionPassword || key == settings::kDecryptionPassword ||
           key == settings::kProtectedPassword;
}

// The guessing work a protected password takes, with the compatible passwords
// stored beside it among the words an attacker tries first: a protected
// password made from one of them is weak.
double protectedPasswordBits(settings::TSettingsStore& store, std::string_view password) {
    std::vector<SecretBuffer> others;
    for (const auto other : {settings::kEncryptionPassword, settings::kDecryptionPassword}) {
        std::string stored = readStoredSetting(store, other);
        if (stored != kMissing && !stored.empty()) {
            others.emplace_back(stored);
        }
        secureWipe(stored.data(), stored.size());
    }
    std::vector<std::string_view> userWords;
    userWords.reserve(others.size());
    for (const SecretBuffer& other : others) {
        userWords.push_back(other.view());
    }
    return passwordStrengthBits(password, userWords);
}

// Refuses a value the key cannot take (exit status 2), and a password the
// user's other secrets or its strength rule out (exit status 1).
void checkValue(settings::TSettingsStore& store, const std::string& key, std::string_view value,
                const Arguments& arguments, bool showStrength) {
    if (const auto problem = settings::settingValueProblem(key, value)) {
        const std::string what = settings::isShowableValue(key, value) ? quoted(value) : "this value";
        throw UsageError("cannot store " + what + " as " + key + ", which takes " + *problem + "; nothing was stored");
    }
    if (!isPasswordKey(key)) {
        return;
    }
    QString password = qtText(value);
    try {
        checkPasswordsApart(store, key, password);
    } catch (...) {
        settings::wipeSecret(password);
        throw;
    }
    settings::wipeSecret(password);
    if (key != settings::kProtectedPassword) {
        return;
    }
    const double bits = protectedPasswordBits(store, value);
    if (showStrength) {
        std::cerr << passwordStrengthLine(bits) << '\n' << std::flush;
    }
    if (bits < kWeakPasswordBits && !arguments.allowWeakPassword) {
        throw std::runtime_error("the protected password is easy to guess (about "s +
                                 std::to_string(static_cast<int>(bits)) + " bits of guessing work, " +
                                 std::to_string(static_cast<int>(kWeakPasswordBits)) +
                                 " wanted): a few unrelated words make a far stronger one; to store it anyway, "
                                 "give --allow-weak-password; nothing was stored");
    }
}

// On a terminal a secret is typed twice, since a typing error in it would
// make files that cannot be opened; the protected password's strength is
// shown before the second time.
SecretBuffer askedValue(settings::TSettingsStore& store, const std::string& key, const Arguments& arguments) {
    constexpr int kRounds = 3;
    for (int round = 1;; ++round) {
        SecretBuffer value = promptSecret("value of " + key);
        checkValue(store, key, value.view(), arguments, true);
        if (!isSecretKey(key)) {
            return value;
        }
        const SecretBuffer again = promptSecret("same value of " + key + " again");
        if (again.view() == value.view()) {
            return value;
        }
        if (round == kRounds) {
            throw std::runtime_error("the value and its retyped copy differed "s + std::to_string(kRounds) +
                                     " times; nothing was stored");
        }
        std::cerr << "velloquin-cli: the value and its retyped copy differ; enter it again\n" << std::flush;
    }
}

void getSetting(const std::string& key) {
    settings::TSettingsStore store(settings::TSecretFallback::None);
    if (isSecretKey(key)) {
        requireSecretStore(store, quoted(key) + " cannot be read");
    }
    std::string value = readStoredSetting(store, key);
    std::cout << value << '\n' << std::flush;
    secureWipe(value.data(), value.size());
}

void setSetting(const std::string& key, const Arguments& arguments) {
    settings::TSettingsStore store(settings::TSecretFallback::None);
    if (isSecretKey(key)) {
        requireSecretStore(store, quoted(key) + " was not saved");
    }
    // The value is kept byte for byte, blanks included, as a password file
    // and the prompts keep it; only the line break that ends a piped line goes.
    SecretBuffer typed;
    if (::isatty(STDIN_FILENO) == 1) {
        typed = askedValue(store, key, arguments);
    } else {
        typed = readSecretFile("-");
        checkValue(store, key, typed.view(), arguments, false);
    }
    QString value = qtText(typed.view());
    try {
        store.WriteSetting(qtText(settings::kSection), qtText(key), value);
    } catch (...) {
        settings::wipeSecret(value);
        throw;
    }
    settings::wipeSecret(value);
}

void listSettings() {
    settings::TSettingsStore store(settings::TSecretFallback::None);
    for (const auto key : settings::kAllKeys) {
        if (isSecretKey(key) && store.SecretStorage() == settings::TSecretStorage::Unavailable) {
            continue;
        }
        std::string value = readStoredSetting(store, key);
        if (value != kMissing) {
            if (isSecretKey(key)) {
                std::cout << key << " (secret, kept in the secret store)\n";
            } else {
                std::cout << key << '=' << value << '\n';
            }
        }
        secureWipe(value.data(), value.size());
    }
    std::cout << std::flush;
    requireSecretStore(store, "the secrets are not listed");
}

} // namespace

void runSettings(const Arguments& arguments) {
    if (arguments.passwordFile || arguments.protectedPasswordFile || arguments.keyFile) {
        throw UsageError("settings takes no --password-file, --protected-password-file or --key-file; 'settings "
                         "set' reads the value from standard input or asks for it");
    }
    const std::string& action = arguments.operands[0];
    if (action == "get" && arguments.operands.size() <= 2) {
        getSetting(checkedKey(arguments));
    } else if (action == "set" && arguments.operands.size() <= 2) {
        setSetting(checkedKey(arguments), arguments);
    } else if (action == "set") {
        throw UsageError("settings set never takes the value from the command line, where other users can see "
                         "it; give it on standard input or type it at the prompt");
    } else if (action == "list" && arguments.operands.size() == 1) {
        listSettings();
    } else {
        throw UsageError("usage: velloquin-cli settings get KEY | set KEY | list");
    }
}

} // namespace velloquin::cli
