// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecretStore.h"

#include <QString>
#include <map>
#include <string>

namespace velloquin::settings {

// What happens to secrets when the desktop's secret store does not answer.
enum class TSecretFallback {
    // Keep them in this object's memory for the running session (the window).
    SessionMemory,
    // Refuse to store them (a command-line process has no session to keep them in).
    None,
};

// Where secrets are kept, as far as this store has found out.
enum class TSecretStorage { Unknown, SecretStore, SessionMemory, Unavailable };

// The program's settings: plain values in the per-user settings file (Qt's
// native settings, organisation and application "Velloquin"), secrets ("ep",
// "dp", "ck") in the desktop's secret store. Each plain read or write opens the
// settings afresh; nothing is cached.
class TSettingsStore {
public:
    explicit TSettingsStore(TSecretFallback fallback, QString secretService = QStringLiteral("Velloquin"));
    ~TSettingsStore();
    TSettingsStore(const TSettingsStore&) = delete;
    TSettingsStore& operator=(const TSettingsStore&) = delete;

    // The stored text, "n/a" when nothing is stored, empty when an empty text is
    // stored. Also kept in SettingValue. Throws ESettingsError for a stored value
    // that is not text.
    QString ReadSetting(const QString& section, const QString& key);
    // Throws ESettingsError when the value cannot be stored.
    void WriteSetting(const QString& section, const QString& key, const QString& value);

    // The value of the last ReadSetting.
    QString SettingValue;

    // The stored cipher key (or the one kept for this session), else the
    // application title when the secret store answered that none (or an
    // empty one) is stored.
    // Throws ESettingsError when no secret store answered and this session
    // holds no key: the user's own key may be stored where nobody answers.
    QString CipherKey();

    // Asks the secret store once when nothing has been asked of it yet. A
    // store that answers may still keep nothing (gnome-keyring without a login
    // keyring): the first secret written is read back, and when it is not
    // there the secrets go where the fallback says.
    TSecretStorage SecretStorage();
    // Why secrets are not kept in the secret store; empty while they are.
    QString SecretStoreProblem() const { return QString::fromStdString(m_unavailableReason); }

private:
    QString readPlain(const QString& section, const QString& key) const;
    void writePlain(const QString& section, const QString& key, const QString& value) const;
    QString readSecret(const QString& key);
    void writeSecret(const QString& key, const QString& value);
    void noteSecretStoreUnavailable(std::string reason);

    SecretStore m_secretStore;
    TSecretFallback m_fallback;
    TSecretStorage m_secretStorage = TSecretStorage::Unknown;
    std::string m_unavailableReason;
    std::map<QString, QString> m_sessionSecrets;
};

} // namespace velloquin::settings
