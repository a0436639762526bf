// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store on a desktop where no secret store answers.

#include "SettingsErrors.h"
#include "SettingsStore.h"
#include "StoreTestSupport.h"

#include <QSettings>
#include <QtTest>

using namespace velloquin::settings;
using velloquin::test::PrivateDesktopSession;

class NoSecretStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void windowKeepsSecretsForTheSessionOnly();
    void commandLineRefusesToStoreSecrets();
    void cipherKeyIsNeverGuessed();

private:
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Absent};
    std::unique_ptr<QTemporaryDir> m_settingsFolder;
};

void NoSecretStoreTest::init() {
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder->path());
}

void NoSecretStoreTest::windowKeepsSecretsForTheSessionOnly() {
    TSettingsStore store(TSecretFallback::SessionMemory);
    QCOMPARE(store.ReadSetting("Settings", "ep"), QStringLiteral("n/a"));
    store.WriteSetting("Settings", "ep", "kept in memory");
    store.WriteSetting("Settings", "dp", "");
    QCOMPARE(store.ReadSetting("Settings", "ep"), QStringLiteral("kept in memory"));
    QCOMPARE(store.ReadSetting("Settings", "dp"), QString(""));
    QCOMPARE(store.SecretStorage(), TSecretStorage::SessionMemory);

    // Plain settings still reach the file; the secrets reach nothing.
    store.WriteSetting("Settings", "wd", "800");
    QVERIFY(!readAll(settingsFilePath(*m_settingsFolder)).contains("kept in memory"));
    QCOMPARE(TSettingsStore(TSecretFallback::SessionMemory).ReadSetting("Settings", "ep"), QStringLiteral("n/a"));
}

void NoSecretStoreTest::commandLineRefusesToStoreSecrets() {
    TSettingsStore store(TSecretFallback::None);
    QCOMPARE(store.SecretStorage(), TSecretStorage::Unavailable);
    try {
        store.WriteSetting("Settings", "ck", "never stored");
        QFAIL("a secret was accepted without a secret store");
    } catch (const ESettingsError& error) {
        QVERIFY2(QString(error.what()).contains("so 'ck' was not saved"), error.what());
    }
    QCOMPARE(store.ReadSetting("Settings", "ck"), QStringLiteral("n/a"));
    QVERIFY(!QFile::exists(settingsFilePath(*m_settingsFolder)));
}

// The user's own key may be in the store that does not answer: the built-in
// key is never a guess for it, only a key given in this session is used.
void NoSecretStoreTest::cipherKeyIsNeverGuessed() {
    for (const auto fallback : {TSecretFallback::None, TSecretFallback::SessionMemory}) {
        TSettingsStore store(fallback);
        try {
            store.CipherKey();
            QFAIL("the built-in cipher key was used although no secret store answered");
        } catch (const ESettingsError& error) {
            QCOMPARE(QString(error.what()), QStringLiteral("no secret store answered, so 'ck' cannot be read; start "
                                                           "the desktop's keyring (for example gnome-keyring) and "
                                                           "try again"));
        }
    }
    TSettingsStore window(TSecretFallback::SessionMemory);
    window.WriteSetting("Settings", "ck", "this session's key");
    QCOMPARE(window.CipherKey(), QStringLiteral("this session's key"));
}

QTEST_GUILESS_MAIN(NoSecretStoreTest)
#include "NoSecretStoreTest.moc"
