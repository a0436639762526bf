// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsCommand.h"

#include "AsciiText.h"
#include "QtText.h"
#include "SecretInput.h"
#include "SecretText.h"
#include "SecureWipe.h"
#include "SettingsErrors.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <iostream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace velloquin::cli {

namespace {

// A key's name between single quotes. Built by appending: GCC 12 reports a
// false -Wrestrict in the optimised form of "'" + std::string(key) + "'".
std::string quotedKey(std::string_view key) {
    std::string quoted;
    quoted.reserve(key.size() + 2);
    quoted.push_back('\'');
    quoted.append(key);
    quoted.push_back('\'');
    return quoted;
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

// Every later command would fail on a key the cipher cannot take.
void checkCipherKey(std::string_view key) {
    if (key.empty() || key.size() > settings::kMaxCipherKeyBytes) {
        throw std::runtime_error("the cipher key must be 1 to " + std::to_string(settings::kMaxCipherKeyBytes) +
                                 " bytes long, and this one is " + std::to_string(key.size()) + "; nothing was stored");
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
    if (key == settings::kProtectedPassword && password.size() < settings::kMinProtectedPasswordLength) {
        throw std::runtime_error("the protected password must be at least " +
                                 std::to_string(settings::kMinProtectedPasswordLength) +
                                 " characters long; nothing was stored");
    }
    requireSecretStore(store, quotedKey(key) + " was not saved");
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

void getSetting(const std::string& key) {
    settings::TSettingsStore store(settings::TSecretFallback::None);
    if (isSecretKey(key)) {
        requireSecretStore(store, quotedKey(key) + " cannot be read");
    }
    std::string value = readStoredSetting(store, key);
    std::cout << value << '\n' << std::flush;
    secureWipe(value.data(), value.size());
}

void setSetting(const std::string& key) {
    const SecretBuffer typed = ::isatty(STDIN_FILENO) ? promptSecret("value of " + key) : readSecretFile("-");
    const bool isPassword = key == settings::kEncryptionPassword || key == settings::kDecryptionPassword ||
                            key == settings::kProtectedPassword;
    // The preferences window stores passwords without surrounding blanks; so does this.
    const std::string_view text = isPassword ? trimControls(typed.view()) : typed.view();
    if (key == settings::kCipherKey) {
        checkCipherKey(text);
    }
    QString value = qtText(text);
    settings::TSettingsStore store(settings::TSecretFallback::None);
    try {
        if (isPassword) {
            checkPasswordsApart(store, key, value);
        }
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
    if (arguments.passwordFile || arguments.keyFile) {
        throw UsageError("settings takes no --password-file or --key-file; 'settings set' reads the value from "
                         "standard input or asks for it");
    }
    const std::string& action = arguments.operands[0];
    if (action == "get" && arguments.operands.size() <= 2) {
        getSetting(checkedKey(arguments));
    } else if (action == "set" && arguments.operands.size() <= 2) {
        setSetting(checkedKey(arguments));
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
