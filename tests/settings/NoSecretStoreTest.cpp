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
    QCOMPARE(store.CipherKey(), QStringLiteral("Velloquin"));
    QVERIFY(!QFile::exists(settingsFilePath(*m_settingsFolder)));
}

QTEST_GUILESS_MAIN(NoSecretStoreTest)
#include "NoSecretStoreTest.moc"
