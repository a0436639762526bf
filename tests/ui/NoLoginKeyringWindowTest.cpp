// SPDX-License-Identifier: GPL-3.0-or-later
// The window where the desktop's bus starts gnome-keyring on demand but no
// login keyring exists: the store answers, yet keeps nothing.

#include "PrivateDesktopSession.h"
#include "SettingsKeys.h"
#include "WindowFixture.h"

#include <QDialog>
#include <QPushButton>
#include <QtTest>

using velloquin::test::PrivateDesktopSession;
using velloquin::test::WindowFixture;

class NoLoginKeyringWindowTest : public QObject {
    Q_OBJECT

private slots:
    void saveSaysTheSecretsLastOnlyTheSession();

private:
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::WithoutLoginKeyring};
};

void NoLoginKeyringWindowTest::saveSaysTheSecretsLastOnlyTheSession() {
    WindowFixture f;
    f.start();
    f.trigger(QStringLiteral("Options1"));
    auto* preferences = f.window().findChild<QDialog*>(QStringLiteral("frmPrefs"));
    preferences->findChild<QLineEdit*>(QStringLiteral("epass"))->setText(QStringLiteral("session pw"));
    preferences->findChild<QLineEdit*>(QStringLiteral("confirmep"))->setText(QStringLiteral("session pw"));
    QTest::mouseClick(preferences->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
    QCOMPARE(f.dialogs.boxes.size(), 1U);
    QCOMPARE(f.dialogs.boxes.front().kind, QStringLiteral("error"));
    const QString error = f.dialogs.boxes.front().text;
    QVERIFY2(error.contains(QStringLiteral("did not keep")) &&
                 error.contains(QStringLiteral("kept only until Velloquin ends")),
             qPrintable(error));
    QTRY_VERIFY(f.window().findChild<QDialog*>(QStringLiteral("frmPrefs")) == nullptr);
    QCOMPARE(f.setting(velloquin::settings::kEncryptionPassword), QStringLiteral("session pw"));

    // Opened again, the preferences say where the secrets are now.
    f.trigger(QStringLiteral("Options1"));
    preferences = f.window().findChild<QDialog*>(QStringLiteral("frmPrefs"));
    const QString place = preferences->findChild<QLabel*>(QStringLiteral("lblSecretPlace"))->text();
    QVERIFY2(place.contains(QStringLiteral("kept only until Velloquin ends")), qPrintable(place));
}

QTEST_MAIN(NoLoginKeyringWindowTest)
#include "NoLoginKeyringWindowTest.moc"
