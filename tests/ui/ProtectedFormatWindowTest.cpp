// SPDX-License-Identifier: GPL-3.0-or-later
// The protected format in the real window: chosen in the preferences, used by
// Encrypt, the File page and Hide, recognised by Decrypt and Extract, and
// every failure refused with nothing written and the editor as it was.

#include "EncryptionFormat.h"
#include "PrivateDesktopSession.h"
#include "ProtectedText.h"
#include "SettingsKeys.h"
#include "TextEncoding.h"
#include "WindowFixture.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace velloquin;
using velloquin::test::PrivateDesktopSession;
using velloquin::test::readBytes;
using velloquin::test::WindowFixture;
using velloquin::test::writeBytes;

class ProtectedFormatWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void thePreferencesChooseTheFormatAndTheStatusBarNamesIt();
    void theEditorsWholeTextComesBackAndOneUndoTakesItBack();
    void eachEncryptionHasItsOwnSaltAndTheCurrentPassword();
    void aWrongPasswordOrAChangedTextLeavesTheEditorAlone_data();
    void aWrongPasswordOrAChangedTextLeavesTheEditorAlone();
    void filesRoundTripAtTheChunkEdges();
    void aChangedFileWritesNothing();
    void aHiddenMessageComesBackExactly();
    void aTextInTheWindowsCodePageKeepsEveryCharacter();

private:
    void choose(TEncryptionFormat format);
    void waitForJob();
    QString statusRight() const { return m_fixture->find<QLabel>(QStringLiteral("StatusPane2"))->text(); }

    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
    std::unique_ptr<WindowFixture> m_fixture;
};

void ProtectedFormatWindowTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->setSetting(settings::kEncryptionPassword, QStringLiteral("protected pw"));
    m_fixture->setSetting(settings::kDecryptionPassword, QStringLiteral("protected pw"));
    m_fixture->setSetting(settings::kEncryptionFormat, QStringLiteral("Protected"));
    m_fixture->start();
}

void ProtectedFormatWindowTest::cleanup() {
    m_fixture.reset();
}

void ProtectedFormatWindowTest::choose(TEncryptionFormat format) {
    WindowFixture& f = *m_fixture;
    f.trigger(QStringLiteral("Options1"));
    auto* preferences = f.window().findChild<QDialog*>(QStringLiteral("frmPrefs"));
    QVERIFY(preferences != nullptr);
    const QString name =
        format == TEncryptionFormat::Protected ? QStringLiteral("rbProtected") : QStringLiteral("rbCompatible");
    QVERIFY(preferences->findChild<QRadioButton*>(QStringLiteral("rbProtected"))->isChecked() !=
            (format == TEncryptionFormat::Protected));
    preferences->findChild<QRadioButton*>(name)->click();
    QTest::mouseClick(preferences->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
    QTRY_VERIFY(f.window().findChild<QDialog*>(QStringLiteral("frmPrefs")) == nullptr);
}

void ProtectedFormatWindowTest::waitForJob() {
    auto* progress = m_fixture->find(QStringLiteral("btnCancelJob"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 60000);
    QTest::qWait(0);
}

void ProtectedFormatWindowTest::thePreferencesChooseTheFormatAndTheStatusBarNamesIt() {
    WindowFixture& f = *m_fixture;
    QCOMPARE(statusRight(), QStringLiteral("Twofish · 256-bit · GCM"));
    choose(TEncryptionFormat::Compatible);
    QCOMPARE(f.setting(settings::kEncryptionFormat), QStringLiteral("Compatible"));
    QCOMPARE(statusRight(), QStringLiteral("Twofish · 128-bit · CBC"));

    // Encrypt now writes the old per-line form, and Decrypt still reads both.
    f.editor()->setPlainText(QStringLiteral("old style"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    QVERIFY(!isProtectedText(f.editor()->toPlainText().toStdString()));
    choose(TEncryptionFormat::Protected);
    QCOMPARE(statusRight(), QStringLiteral("Twofish · 256-bit · GCM"));
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("old style"));
}

void ProtectedFormatWindowTest::theEditorsWholeTextComesBackAndOneUndoTakesItBack() {
    WindowFixture& f = *m_fixture;
    // Longer than any password buffer, with lines of every kind.
    QString text = QStringLiteral("Grüße, naïve café\n\n  indented\n");
    for (int line = 0; line < 1000; ++line) {
        text += QString(80, QChar(u'a' + line % 26)) + u'\n';
    }
    text += QStringLiteral("last line without a break");
    f.editor()->setPlainText(text);
    f.trigger(QStringLiteral("mnuEncrypt"));
    QCOMPARE(f.status(), QStringLiteral("Encryption complete..."));
    const QStringList armour = f.editor()->toPlainText().split(u'\n');
    QCOMPARE(armour.first(), QStringLiteral("-----BEGIN VELLOQUIN PROTECTED TEXT-----"));
    QCOMPARE(armour.last(), QStringLiteral("-----END VELLOQUIN PROTECTED TEXT-----"));
    for (const QString& line : armour) {
        QVERIFY(line.size() <= 64 || line.startsWith(u'-'));
    }
    // Inside, the text is as Save writes it: UTF-8, lines joined by CR LF.
    const SecretString bytes = decryptProtectedText(armour.join(u'\n').toStdString(), "protected pw");
    QCOMPARE(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete..."));
    QCOMPARE(f.editor()->toPlainText(), text);
    f.editor()->undo();
    QCOMPARE(f.editor()->toPlainText(), armour.join(u'\n'));
    // Blank lines before the block, as a mail may add them, still mark it protected.
    f.editor()->setPlainText(QStringLiteral("\n \t\n") + armour.join(u'\n'));
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), text);
    QVERIFY(f.dialogs.boxes.empty());
}

// The key of the next encryption is made ahead: it must never serve twice,
// nor outlive a change of the password.
void ProtectedFormatWindowTest::eachEncryptionHasItsOwnSaltAndTheCurrentPassword() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("same text"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    const QString first = f.editor()->toPlainText();
    f.editor()->setPlainText(QStringLiteral("same text"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    const QString second = f.editor()->toPlainText();
    QVERIFY(first != second);
    QVERIFY(first.split(u'\n')[1].left(54) != second.split(u'\n')[1].left(54)); // the headers and their salts

    f.setSetting(settings::kEncryptionPassword, QStringLiteral("a new password"));
    f.editor()->setPlainText(QStringLiteral("same text"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    const QString third = f.editor()->toPlainText();
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Wrong password, or the text was changed.")});
    f.setSetting(settings::kDecryptionPassword, QStringLiteral("a new password"));
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("same text"));
    f.editor()->setPlainText(first);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), first); // the old password's text stays locked
}

void ProtectedFormatWindowTest::aWrongPasswordOrAChangedTextLeavesTheEditorAlone_data() {
    QTest::addColumn<QString>("decryptPassword");
    QTest::addColumn<int>("changedLine");
    QTest::newRow("wrong password") << "another pw" << -1;
    QTest::newRow("a changed character") << "protected pw" << 1;
    QTest::newRow("a line taken out") << "protected pw" << 2;
}

void ProtectedFormatWindowTest::aWrongPasswordOrAChangedTextLeavesTheEditorAlone() {
    QFETCH(QString, decryptPassword);
    QFETCH(int, changedLine);
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QString(3000, u'z'));
    f.trigger(QStringLiteral("mnuEncrypt"));
    QStringList lines = f.editor()->toPlainText().split(u'\n');
    if (changedLine == 1) {
        lines[1][5] = lines[1][5] == u'A' ? u'B' : u'A';
    } else if (changedLine == 2) {
        lines.removeAt(2);
    }
    const QString armoured = lines.join(u'\n');
    f.editor()->setPlainText(armoured);
    f.setSetting(settings::kDecryptionPassword, decryptPassword);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Wrong password, or the text was changed.")});
    QCOMPARE(f.editor()->toPlainText(), armoured);
}

void ProtectedFormatWindowTest::filesRoundTripAtTheChunkEdges() {
    WindowFixture& f = *m_fixture;
    f.pages()->setCurrentIndex(1);
    for (const int size : {0, 1, 65535, 65536, 65537, 3 * 1024 * 1024}) {
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i) {
            content[i] = static_cast<char>(i * 13 % 251);
        }
        writeBytes(f.workPath(QStringLiteral("plain.bin")), content);
        f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("plain.bin")));
        f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("sealed.vq")));
        f.trigger(QStringLiteral("mnuEncrypt"));
        waitForJob();
        QCOMPARE(f.status(), QStringLiteral("Encryption complete..."));
        QVERIFY(readBytes(f.workPath(QStringLiteral("sealed.vq"))).startsWith("\x89VLQ"));

        f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("sealed.vq")));
        f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("back.bin")));
        f.trigger(QStringLiteral("mnuDecrypt"));
        waitForJob();
        QCOMPARE(f.status(), QStringLiteral("Decryption complete..."));
        QCOMPARE(readBytes(f.workPath(QStringLiteral("back.bin"))), content);
    }
    QVERIFY(f.dialogs.boxes.empty());
}

void ProtectedFormatWindowTest::aChangedFileWritesNothing() {
    WindowFixture& f = *m_fixture;
    f.pages()->setCurrentIndex(1);
    writeBytes(f.workPath(QStringLiteral("plain.bin")), QByteArray(200000, 'p'));
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("plain.bin")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("sealed.vq")));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    QByteArray sealed = readBytes(f.workPath(QStringLiteral("sealed.vq")));
    sealed[150000] = static_cast<char>(sealed[150000] ^ 4);
    writeBytes(f.workPath(QStringLiteral("sealed.vq")), sealed);
    writeBytes(f.workPath(QStringLiteral("back.bin")), "keep me");

    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("sealed.vq")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("back.bin")));
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Wrong password, or the file was changed.")});
    QCOMPARE(readBytes(f.workPath(QStringLiteral("back.bin"))), QByteArray("keep me"));
    QCOMPARE(QDir(f.workPath(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{QStringLiteral("back.bin"), QStringLiteral("plain.bin"), QStringLiteral("sealed.vq")}));
}

void ProtectedFormatWindowTest::aHiddenMessageComesBackExactly() {
    WindowFixture& f = *m_fixture;
    writeBytes(f.workPath(QStringLiteral("carrier.png")), QByteArray(5000, 'c'));
    QByteArray embed(70000, '\0');
    for (int i = 0; i < embed.size(); ++i) {
        embed[i] = static_cast<char>(i % 256);
    }
    writeBytes(f.workPath(QStringLiteral("embed.bin")), embed);
    f.pages()->setCurrentIndex(2);
    f.field(QStringLiteral("txtIP1hide"))->setText(f.workPath(QStringLiteral("carrier.png")));
    f.field(QStringLiteral("txtOP1hide"))->setText(f.workPath(QStringLiteral("hidden.png")));
    f.field(QStringLiteral("txtEmbedFile"))->setText(f.workPath(QStringLiteral("embed.bin")));
    f.field(QStringLiteral("txtSpecialPass"))->setText(QStringLiteral("open sesame!"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.status(), QStringLiteral("Processing complete..."));
    QVERIFY(readBytes(f.workPath(QStringLiteral("hidden.png"))).contains("\x89VLQ"));

    f.pages()->setCurrentIndex(3);
    f.field(QStringLiteral("txtIPextract"))->setText(f.workPath(QStringLiteral("hidden.png")));
    f.field(QStringLiteral("txtOPextract"))->setText(f.workPath(QStringLiteral("message.bin")));
    f.field(QStringLiteral("txtSPext"))->setText(QStringLiteral("open sesame!"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.bin"))), embed);

    f.setSetting(settings::kDecryptionPassword, QStringLiteral("wrong pw"));
    writeBytes(f.workPath(QStringLiteral("message.bin")), "keep me");
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Wrong password, or the file was changed.")});
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.bin"))), QByteArray("keep me"));
}

// A text encrypted outside the window, as the command-line tool takes its
// bytes: not UTF-8 but the Windows code page, with a byte it leaves undefined.
void ProtectedFormatWindowTest::aTextInTheWindowsCodePageKeepsEveryCharacter() {
    WindowFixture& f = *m_fixture;
    const QByteArray legacy("Gr\xfc\xdf\x65 \x80 caf\xe9 \x81\r\nsecond line");
    const std::string armour = encryptProtectedText({legacy.constData(), static_cast<std::size_t>(legacy.size())},
                                                    "protected pw", protected_format::kDefaultCost, "\n");
    f.editor()->setPlainText(QString::fromStdString(armour));
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.dialogs.texts(), QStringList());
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("Grüße € café \u0081\nsecond line"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete..."));
    // Nothing was lost: the editor's text gives the bytes back.
    const QString text = f.editor()->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    QCOMPARE(ui::encodeText(text, ui::TTextEncoding::Windows1252), legacy);
}

QTEST_MAIN(ProtectedFormatWindowTest)
#include "ProtectedFormatWindowTest.moc"
