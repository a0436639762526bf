// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store where the desktop's bus starts gnome-keyring on demand,
// but no login keyring exists to keep secrets in: the store answers every
// read with "not found" and keeps nothing that is written.

#include "SettingsErrors.h"
#include "SettingsStore.h"
#include "StoreTestSupport.h"

#include <QSettings>
#include <QtTest>

using namespace velloquin::settings;
using velloquin::test::PrivateDesktopSession;

class NoLoginKeyringTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void aWriteThatDoesNotReachTheStoreIsNoticed();

private:
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::WithoutLoginKeyring};
    std::unique_ptr<QTemporaryDir> m_settingsFolder;
};

void NoLoginKeyringTest::init() {
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder->path());
}

// The store answers reads as any store does; a write shows it keeps nothing.
void NoLoginKeyringTest::aWriteThatDoesNotReachTheStoreIsNoticed() {
    TSettingsStore window(TSecretFallback::SessionMemory);
    QCOMPARE(window.ReadSetting("Settings", "ep"), QStringLiteral("n/a"));
    window.WriteSetting("Settings", "ep", "kept for the session");
    QCOMPARE(window.SecretStorage(), TSecretStorage::SessionMemory);
    QVERIFY2(!window.SecretStoreProblem().isEmpty(), "the reason is there to show");
    QCOMPARE(window.ReadSetting("Settings", "ep"), QStringLiteral("kept for the session"));

    TSettingsStore commandLine(TSecretFallback::None);
    try {
        commandLine.WriteSetting("Settings", "dp", "never kept");
        QFAIL("a secret the store did not keep was reported as saved");
    } catch (const ESettingsError& error) {
        QVERIFY2(QString(error.what()).contains("so 'dp' was not saved"), error.what());
    }
    QCOMPARE(TSettingsStore(TSecretFallback::None).ReadSetting("Settings", "dp"), QStringLiteral("n/a"));
}

QTEST_GUILESS_MAIN(NoLoginKeyringTest)
#include "NoLoginKeyringTest.moc"
