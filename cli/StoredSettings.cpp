// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredSettings.h"

#include "QtText.h"
#include "SecretText.h"
#include "SecureWipe.h"
#include "SettingsCommand.h"
#include "SettingsErrors.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QCoreApplication>

namespace velloquin::cli {

namespace {

// The secret store answers through an application object of Qt's, which the
// tool creates only here, when a command needs the store.
class TQtStoredSettings : public TStoredSettings {
public:
    TQtStoredSettings() : m_application(m_argumentCount, m_arguments) {}

    std::string read(std::string_view key) override { return readStoredSetting(m_store, key); }

    SecretBuffer cipherKey() override {
        QString key;
        try {
            key = m_store.CipherKey();
        } catch (const settings::ESettingsError&) {
            throw settings::ESettingsError(
                settings::secretStoreSilentMessage("'" + std::string(settings::kCipherKey) + "' cannot be read",
                                                   "give the cipher key with --key-file FILE"));
        }
        settings::wipeSecret(m_store.SettingValue);
        std::string bytes = utf8Text(key);
        settings::wipeSecret(key);
        const WipeOnExit wipeBytes(bytes.data(), bytes.size());
        return SecretBuffer(bytes);
    }

    void runSettingsCommand(const Arguments& arguments) override { runSettings(arguments); }

private:
    int m_argumentCount = 1;
    char m_programName[14] = "velloquin-cli";
    char* m_arguments[2] = {m_programName, nullptr};
    QCoreApplication m_application;
    // A command-line process has no session to keep secrets in: the secret store or nothing.
    settings::TSettingsStore m_store{settings::TSecretFallback::None};
};

} // namespace

std::string readStoredSetting(settings::TSettingsStore& store, std::string_view key) {
    QString value = store.ReadSetting(qtText(settings::kSection), qtText(key));
    std::string text = utf8Text(value);
    settings::wipeSecret(value);
    // The store keeps the last value read, and the value may be a secret.
    settings::wipeSecret(store.SettingValue);
    return text;
}

} // namespace velloquin::cli

velloquin::cli::TStoredSettings* velloquin_open_stored_settings() {
    return new velloquin::cli::TQtStoredSettings;
}
