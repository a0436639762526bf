// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a desktop where no secret store answers: secrets live for the
// session, the preferences say so, and the built-in key is never guessed.

#include "PrivateDesktopSession.h"
#include "SettingsKeys.h"
#include "Twofish.h"
#include "WindowFixture.h"

#include <QDialog>
#include <QPushButton>
#include <QtTest>

using velloquin::test::PrivateDesktopSession;
using velloquin::test::WindowFixture;

class NoSecretStoreWindowTest : public QObject {
    Q_OBJECT

private slots:
    void encryptsOnceTheSessionHasAKey();

private:
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Absent};
};

void NoSecretStoreWindowTest::encryptsOnceTheSessionHasAKey() {
    WindowFixture f;
    f.start();
    f.trigger(QStringLiteral("Options1"));
    auto* preferences = f.window().findChild<QDialog*>(QStringLiteral("frmPrefs"));
    QVERIFY(preferences->findChild<QLabel*>(QStringLiteral("lblSecretPlace"))->text().contains("only until"));
    // What the cipher key's note promises is what Encrypt does below.
    const QString keyNote = preferences->findChild<QLabel*>(QStringLiteral("lblCipherKeyNote"))->text();
    QVERIFY(!keyNote.contains(QStringLiteral("built-in")));
    QVERIFY(keyNote.contains(QStringLiteral("needs it entered here for this session")));
    preferences->findChild<QLineEdit*>(QStringLiteral("epass"))->setText(QStringLiteral("session pw"));
    preferences->findChild<QLineEdit*>(QStringLiteral("confirmep"))->setText(QStringLiteral("session pw"));
    QTest::mouseClick(preferences->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
    QVERIFY(f.dialogs.boxes.empty());

    // The user's own key may be in the store that is not answering.
    f.editor()->setPlainText(QStringLiteral("plain"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("No secret store answered, so your cipher key cannot be read. Start the "
                                        "desktop's keyring, or enter the cipher key in File > Preferences for this "
                                        "session.")});
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("plain"));

    f.setSetting(velloquin::settings::kCipherKey, QStringLiteral("session key"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    velloquin::TTwofish cipher;
    cipher.CipherMode = velloquin::TCipherMode::CBC;
    cipher.SetKeyString("session key");
    cipher.SetIVString("session pw");
    QCOMPARE(f.editor()->toPlainText(), QString::fromStdString(cipher.EncryptString("plain")));
}

QTEST_MAIN(NoSecretStoreWindowTest)
#include "NoSecretStoreWindowTest.moc"
