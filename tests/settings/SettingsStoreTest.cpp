// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store against the real stores: the settings file and a
// gnome-keyring of the test's own.

#include "SettingsStore.h"

#include "ProgramFolder.h"
#include "SettingsErrors.h"
#include "SettingsKeys.h"
#include "StoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace velloquin::settings;
using velloquin::test::PrivateDesktopSession;

class SettingsStoreTest : public QObject {
    Q_OBJECT

private slots:
    void init();

    void missingSettingsReadAsNotAvailable();
    void plainValuesRoundTrip_data();
    void plainValuesRoundTrip();
    void plainValuesLiveInTheSettingsFile();
    void secretsRoundTripThroughTheSecretStore_data();
    void secretsRoundTripThroughTheSecretStore();
    void secretsNeverReachTheSettingsFile();
    void cipherKeyDefaultsToTheApplicationTitle();
    void valueThatIsNotTextIsAnError();
    void storedTextEndsAtItsFirstNul();
    void unwritableSettingsReportTheFailure();
    void programFilesFolderFallsBackToTheDataFolder();
    void anInstalledCopyNeverWritesBesideItself();

private:
    // A secret service name of each test's own, so tests never see each other's secrets.
    QString freshService();

    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
    std::unique_ptr<QTemporaryDir> m_settingsFolder;
    int m_services = 0;
};

void SettingsStoreTest::init() {
    m_settingsFolder = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder->path());
}

QString SettingsStoreTest::freshService() {
    return QStringLiteral("VelloquinTest%1").arg(++m_services);
}

void SettingsStoreTest::missingSettingsReadAsNotAvailable() {
    TSettingsStore store(TSecretFallback::None, freshService());
    for (const auto key : kAllKeys) {
        QCOMPARE(store.ReadSetting("Settings", qtText(key)), QStringLiteral("n/a"));
    }
    QCOMPARE(store.SettingValue, QStringLiteral("n/a"));
}

void SettingsStoreTest::plainValuesRoundTrip_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("readBack");
    QTest::newRow("size") << "seFontSz"
                          << "12"
                          << "12";
    QTest::newRow("empty is not missing") << "wd"
                                          << ""
                                          << "";
    QTest::newRow("stored n/a reads as missing") << "ht"
                                                 << "n/a"
                                                 << "n/a";
    QTest::newRow("face with blanks and comma") << "cboFontFace"
                                                << " DejaVu Sans, Mono "
                                                << " DejaVu Sans, Mono ";
    QTest::newRow("colour") << "cboFontColor"
                            << "$000080FF"
                            << "$000080FF";
}

void SettingsStoreTest::plainValuesRoundTrip() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QString, readBack);
    TSettingsStore writer(TSecretFallback::None, freshService());
    writer.WriteSetting("Settings", key, value);
    TSettingsStore reader(TSecretFallback::None, freshService());
    QCOMPARE(reader.ReadSetting("Settings", key), readBack);
    QCOMPARE(reader.SettingValue, readBack);
}

void SettingsStoreTest::plainValuesLiveInTheSettingsFile() {
    TSettingsStore store(TSecretFallback::None, freshService());
    store.WriteSetting("Settings", "wd", "800");
    QSettings file(settingsFilePath(*m_settingsFolder), QSettings::IniFormat);
    QCOMPARE(file.value("Settings/wd").toString(), QStringLiteral("800"));
}

void SettingsStoreTest::secretsRoundTripThroughTheSecretStore_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("encryption password") << "ep" << QStringLiteral("p\u00e4ssw\u00f6rd with blanks");
    QTest::newRow("empty decryption password") << "dp"
                                               << "";
    QTest::newRow("stored n/a reads as missing") << "ep"
                                                 << "n/a";
    QTest::newRow("cipher key") << "ck"
                                << "another key";
}

void SettingsStoreTest::secretsRoundTripThroughTheSecretStore() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString service = freshService();
    TSettingsStore(TSecretFallback::None, service).WriteSetting("Settings", key, value);
    TSettingsStore reader(TSecretFallback::None, service);
    QCOMPARE(reader.ReadSetting("Settings", key), value);
    QCOMPARE(reader.SecretStorage(), TSecretStorage::SecretStore);
}

void SettingsStoreTest::secretsNeverReachTheSettingsFile() {
    const QString service = freshService();
    TSettingsStore store(TSecretFallback::None, service);
    store.WriteSetting("Settings", "wd", "640");
    for (const char* key : {"ep", "dp", "ck"}) {
        store.WriteSetting("Settings", key, QStringLiteral("secret-%1").arg(key));
    }
    const QByteArray file = readAll(settingsFilePath(*m_settingsFolder));
    QVERIFY(file.contains("wd=640"));
    QVERIFY2(!file.contains("secret-"), file.constData());

    // Another client of the secret store sees them.
    QProcess lookup;
    lookup.start("secret-tool", {"lookup", "server", service, "user", "dp"});
    QVERIFY(lookup.waitForFinished());
    QCOMPARE(lookup.readAllStandardOutput(), QByteArray("secret-dp"));
}

void SettingsStoreTest::cipherKeyDefaultsToTheApplicationTitle() {
    TSettingsStore store(TSecretFallback::None, freshService());
    QCOMPARE(store.CipherKey(), QStringLiteral("Velloquin"));
    store.WriteSetting("Settings", "ck", "my own key");
    QCOMPARE(store.CipherKey(), QStringLiteral("my own key"));
}

void SettingsStoreTest::valueThatIsNotTextIsAnError() {
    writeSettingsFile(*m_settingsFolder, "[Settings]\nwd=1, 2\nht=@ByteArray(abc)\nseFontSz=12\n");
    TSettingsStore store(TSecretFallback::None, freshService());
    QCOMPARE(store.ReadSetting("Settings", "seFontSz"), QStringLiteral("12"));
    for (const char* key : {"wd", "ht"}) {
        try {
            store.ReadSetting("Settings", key);
            QFAIL("a value that is not text was read");
        } catch (const ESettingsError& error) {
            QCOMPARE(QString(error.what()), QStringLiteral("Invalid data type for '%1'").arg(key));
        }
    }
}

void SettingsStoreTest::storedTextEndsAtItsFirstNul() {
    writeSettingsFile(*m_settingsFolder, "[Settings]\ncboFontFace=\"Sans\\0Serif\"\n");
    TSettingsStore store(TSecretFallback::None, freshService());
    QCOMPARE(store.ReadSetting("Settings", "cboFontFace"), QStringLiteral("Sans"));
}

void SettingsStoreTest::unwritableSettingsReportTheFailure() {
    TSettingsStore store(TSecretFallback::None, freshService());
    // The settings file's place is taken by a folder: nothing can be read or written there.
    QVERIFY(QDir().mkpath(settingsFilePath(*m_settingsFolder)));
    QCOMPARE(store.ReadSetting("Settings", "wd"), QStringLiteral("n/a"));
    QVERIFY_THROWS_EXCEPTION(ESettingsError, store.WriteSetting("Settings", "wd", "1"));

    // The settings folder's place is taken by a file: the folder cannot be made.
    const QString blocked = m_settingsFolder->filePath("blocked");
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocked);
    try {
        store.WriteSetting("Settings", "wd", "1");
        QFAIL("a setting was written below a file");
    } catch (const ESettingsError& error) {
        QCOMPARE(QString(error.what()), QStringLiteral("Failed to create key Settings"));
    }
}

void SettingsStoreTest::programFilesFolderFallsBackToTheDataFolder() {
    const QTemporaryDir executableFolder;
    const QString dataFolder = m_settingsFolder->filePath("data/Velloquin");
    QCOMPARE(chooseProgramFilesFolder(executableFolder.path(), dataFolder), executableFolder.path());
    QVERIFY(QDir(executableFolder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    // Nobody, root included, can create files in /proc.
    QCOMPARE(chooseProgramFilesFolder("/proc", dataFolder), dataFolder);
    QVERIFY(QDir(dataFolder).exists());
}

void SettingsStoreTest::anInstalledCopyNeverWritesBesideItself() {
    const QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath("bin"));
    QVERIFY(QDir(prefix.path()).mkpath("share/doc/velloquin"));
    const QString executableFolder = prefix.filePath("bin");
    const QString dataFolder = m_settingsFolder->filePath("data/Velloquin");
    QCOMPARE(installedDocumentFolder(executableFolder), prefix.filePath("share/doc/velloquin"));
    // The bin folder is writable here, as /usr/bin is for root.
    QCOMPARE(chooseProgramFilesFolder(executableFolder, dataFolder), dataFolder);
}

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
