// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsStore.h"

#include "ReplacementFile.h"
#include "SecretText.h"
#include "SettingsErrors.h"
#include "SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <optional>

namespace velloquin::settings {

namespace {

// These two names decide where QSettings keeps the user-scope settings file.
const QString kOrganization = QStringLiteral("Velloquin");
const QString kApplication = QStringLiteral("Velloquin");

QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// Only the secret keys in the Settings section go to the secret store; the same key name in any
// other section is stored as plain text.
bool isSecret(const QString& section, const QString& key) {
    return section == text(kSection) && isSecretKey(key.toStdString());
}

QString secretStoreMissingMessage(const QString& key, const std::string& reason) {
    return QStringLiteral("No secret store kept it (%1), so '%2' was not saved. Start the desktop's keyring (for "
                          "example gnome-keyring), unlock it or create its login keyring, and try again.")
        .arg(QString::fromStdString(reason), key);
}

} // namespace

TSettingsStore::TSettingsStore(TSecretFallback fallback, QString secretService)
    : m_secretStore(std::move(secretService)), m_fallback(fallback) {}

TSettingsStore::~TSettingsStore() {
    // Each session secret is overwritten before the map frees it.
    for (auto& [key, secret] : m_sessionSecrets) {
        wipeSecret(secret);
    }
}

QString TSettingsStore::ReadSetting(const QString& section, const QString& key) {
    // The answer is also kept in SettingValue, so it can still be read after this call returns.
    SettingValue = isSecret(section, key) ? readSecret(key) : readPlain(section, key);
    return SettingValue;
}

void TSettingsStore::WriteSetting(const QString& section, const QString& key, const QString& value) {
    if (isSecret(section, key)) {
        writeSecret(key, value);
    } else {
        writePlain(section, key, value);
    }
}

QString TSettingsStore::CipherKey() {
    // Empty gives the built-in key, any other text is the user's own key, and "n/a" is decided
    // below.
    QString key = ReadSetting(text(kSection), text(kCipherKey));
    if (key.isEmpty()) {
        // The preferences window stores an empty key to go back to the built-in one.
        return text(kDefaultCipherKey);
    }
    if (key != text(kMissing)) {
        return key;
    }
    // Only a secret store that answered can say that the user never chose a
    // key; guessing the built-in one would encrypt under the wrong key.
    if (SecretStorage() != TSecretStorage::SecretStore) {
        throw ESettingsError(secretStoreSilentMessage("'" + std::string(kCipherKey) + "' cannot be read"));
    }
    return text(kDefaultCipherKey);
}

TSecretStorage TSettingsStore::SecretStorage() {
    if (m_secretStorage == TSecretStorage::Unknown) {
        // Reading the cipher key makes readSecret settle the state to SecretStore, SessionMemory
        // or Unavailable. Only the state is needed, so the value is wiped.
        QString probe = readSecret(text(kCipherKey));
        wipeSecret(probe);
    }
    return m_secretStorage;
}

QString TSettingsStore::readPlain(const QString& section, const QString& key) const {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
    // A settings file that cannot be read counts as every setting missing.
    if (settings.status() != QSettings::NoError) {
        return text(kMissing);
    }
    settings.beginGroup(section);
    if (!settings.contains(key)) {
        return text(kMissing);
    }
    const QVariant value = settings.value(key);
    // A value of any other type, such as a list, is refused rather than converted.
    if (value.typeId() != QMetaType::QString) {
        throw ESettingsError(QStringLiteral("Invalid data type for '%1'").arg(key).toStdString());
    }
    QString result = value.toString();
    // Text from the first NUL character on is dropped: "abc\0def" reads as "abc".
    const auto nul = result.indexOf(QChar(u'\0'));
    if (nul >= 0) {
        result.truncate(nul);
    }
    return result;
}

namespace {

std::optional<QByteArray> fileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // None also when the file does not exist yet, which restoreFile turns into removing the
        // file.
        return std::nullopt;
    }
    return file.readAll();
}

void restoreFile(const QString& path, const std::optional<QByteArray>& bytes) {
    try {
        if (bytes) {
            ReplacementFile::replaceWith(QFile::encodeName(path).toStdString(),
                                         std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
        } else {
            QFile::remove(path);
        }
    } catch (const ReplacementFile::Error&) {
        // The error about the write goes to the user all the same.
    }
}

} // namespace

void TSettingsStore::writePlain(const QString& section, const QString& key, const QString& value) const {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication);
    if (!QDir().mkpath(QFileInfo(settings.fileName()).absolutePath())) {
        throw ESettingsError(QStringLiteral("Failed to create key %1").arg(section).toStdString());
    }
    // Qt's save of the file does not notice a write that fails when its last
    // buffer is flushed (a full disk): it puts an empty or cut file in place
    // and reports success. So the file is read back, and put back as it was
    // when it does not hold what was written.
    const QString path = settings.fileName();
    // Taken before setValue, so a failed save can be undone back to exactly these bytes, or to no
    // file at all.
    const std::optional<QByteArray> before = fileBytes(path);
    settings.beginGroup(section);
    settings.setValue(key, value);
    settings.endGroup();
    // sync writes the file now; status reports only the errors Qt itself noticed.
    settings.sync();
    const QString failure = QStringLiteral("Failed to set data for '%1'").arg(key);
    if (settings.status() != QSettings::NoError) {
        throw ESettingsError(failure.toStdString());
    }
    // A fresh QSettings reads the file from disk rather than the first object's cache, so the
    // comparison sees what was really stored.
    QSettings written(path, QSettings::IniFormat);
    if (written.status() != QSettings::NoError || written.value(section + u'/' + key) != value) {
        restoreFile(path, before);
        throw ESettingsError(
            QStringLiteral("%1: %2 could not be written; it is as it was").arg(failure, path).toStdString());
    }
}

QString TSettingsStore::readSecret(const QString& key) {
    // The store is asked while the state is Unknown or SecretStore. After one failure the state is
    // SessionMemory or Unavailable, and this object never asks the store again.
    if (m_secretStorage == TSecretStorage::SecretStore || m_secretStorage == TSecretStorage::Unknown) {
        try {
            const std::optional<QString> secret = m_secretStore.read(key);
            m_secretStorage = TSecretStorage::SecretStore;
            // A store that answers but has no entry gives "n/a"; session memory is not consulted.
            return secret.value_or(text(kMissing));
        } catch (const SecretStoreUnavailable& error) {
            noteSecretStoreUnavailable(error.what());
        }
    }
    const auto kept = m_sessionSecrets.find(key);
    // With fallback None the map stays empty, so this always gives "n/a".
    return kept == m_sessionSecrets.end() ? text(kMissing) : kept->second;
}

void TSettingsStore::writeSecret(const QString& key, const QString& value) {
    if (m_secretStorage == TSecretStorage::SecretStore || m_secretStorage == TSecretStorage::Unknown) {
        try {
            m_secretStore.write(key, value);
            // Read back: a store may accept a write and keep nothing.
            std::optional<QString> kept = m_secretStore.read(key);
            // A store that kept a different value, or none at all, counts as not reached.
            const bool reached = kept == value;
            if (kept) {
                // The read-back copy held the secret too, so it is wiped.
                wipeSecret(*kept);
            }
            if (reached) {
                m_secretStorage = TSecretStorage::SecretStore;
                return;
            }
            noteSecretStoreUnavailable("the secret store took '" + key.toStdString() + "' but did not keep it");
        } catch (const SecretStoreUnavailable& error) {
            noteSecretStoreUnavailable(error.what());
        }
    }
    if (m_fallback == TSecretFallback::None) {
        // The message carries the reason recorded by the last failure.
        throw ESettingsError(secretStoreMissingMessage(key, m_unavailableReason).toStdString());
    }
    // operator[] adds an empty entry for a new key; an old secret is overwritten before the new
    // value replaces it.
    QString& kept = m_sessionSecrets[key];
    wipeSecret(kept);
    kept = value;
}

void TSettingsStore::noteSecretStoreUnavailable(std::string reason) {
    m_unavailableReason = std::move(reason);
    // With fallback None the state becomes Unavailable: later reads answer from the empty session
    // map, and writes throw.
    m_secretStorage =
        m_fallback == TSecretFallback::SessionMemory ? TSecretStorage::SessionMemory : TSecretStorage::Unavailable;
}

} // namespace velloquin::settings
