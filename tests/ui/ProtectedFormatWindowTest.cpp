// SPDX-License-Identifier: GPL-3.0-or-later
// The protected format in the real window: chosen in the preferences, used by
// Encrypt, the File page and Hide, recognised by Decrypt and Extract, and
// every failure refused with nothing written and the editor as it was.

#include "EncryptionFormat.h"
#include "PrivateDesktopSession.h"
#include "ProtectedFile.h"
#include "ProtectedFormat.h"
#include "ProtectedMarker.h"
#include "ProtectedText.h"
#include "SettingsKeys.h"
#include "TextEncoding.h"
#include "WindowFixture.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtEndian>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloquin;
using velloquin::test::PrivateDesktopSession;
using velloquin::test::readBytes;
using velloquin::test::WindowFixture;
using velloquin::test::writeBytes;

namespace {

const QString kAskAgain = QStringLiteral("Your password does not open %1. Enter its own password:");

} // namespace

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
    void theProtectedFormatHasAPasswordOfItsOwn();
    void aStoredPasswordThatDoesNotOpenItAsksForTheInputsOwn();
    void compatibleInputIsReadOnlyWhenTheUserSaysSo();
    void cancelGivesTheWindowBackWhileAKeyIsDerived();
    void aCostAboveTheLimitIsPaidOnlyWhenTheUserAccepts_data();
    void aCostAboveTheLimitIsPaidOnlyWhenTheUserAccepts();
    void aCancelledDerivationEndsBeforeTheNextOneStarts();
    void anEasyProtectedPasswordIsUsedOnlyWhenTheUserSaysSo_data();
    void anEasyProtectedPasswordIsUsedOnlyWhenTheUserSaysSo();
    void thePreferencesKeepTheProtectedPasswordApart_data();
    void thePreferencesKeepTheProtectedPasswordApart();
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
    m_fixture->setSetting(settings::kEncryptionPassword, QStringLiteral("compatible pw"));
    m_fixture->setSetting(settings::kDecryptionPassword, QStringLiteral("compatible pw"));
    m_fixture->setSetting(settings::kProtectedPassword, QStringLiteral("Tall tree, quiet harbour"));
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
    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("old style"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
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
    waitForJob();
    QCOMPARE(f.status(), QStringLiteral("Encryption complete..."));
    const QStringList armour = f.editor()->toPlainText().split(u'\n');
    QCOMPARE(armour.first(), QStringLiteral("-----BEGIN VELLOQUIN PROTECTED TEXT-----"));
    QCOMPARE(armour.last(), QStringLiteral("-----END VELLOQUIN PROTECTED TEXT-----"));
    for (const QString& line : armour) {
        QVERIFY(line.size() <= 64 || line.startsWith(u'-'));
    }
    // Inside, the text is as Save writes it: UTF-8, lines joined by CR LF.
    const SecretString bytes = decryptProtectedText(armour.join(u'\n').toStdString(), "Tall tree, quiet harbour");
    QCOMPARE(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
             QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8());
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (protected format, verified)..."));
    QCOMPARE(f.editor()->toPlainText(), text);
    f.editor()->undo();
    QCOMPARE(f.editor()->toPlainText(), armour.join(u'\n'));
    // Blank lines before the block, as a mail may add them, or a byte-order
    // mark, as an editor may add it, still mark it protected.
    for (const QString& before : {QStringLiteral("\n \t\n"), QStringLiteral("\uFEFF")}) {
        f.editor()->setPlainText(before + armour.join(u'\n'));
        f.trigger(QStringLiteral("mnuDecrypt"));
        waitForJob();
        QCOMPARE(f.editor()->toPlainText(), text);
    }
    QVERIFY(f.dialogs.boxes.empty());
}

// The key of the next encryption is made ahead: it must never serve twice,
// nor outlive a change of the password.
void ProtectedFormatWindowTest::eachEncryptionHasItsOwnSaltAndTheCurrentPassword() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("same text"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    const QString first = f.editor()->toPlainText();
    f.editor()->setPlainText(QStringLiteral("same text"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    const QString second = f.editor()->toPlainText();
    QVERIFY(first != second);
    QVERIFY(first.split(u'\n')[1].left(54) != second.split(u'\n')[1].left(54)); // the headers and their salts

    f.setSetting(settings::kProtectedPassword, QStringLiteral("A new line of verse, slowly"));
    f.editor()->setPlainText(QStringLiteral("same text"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    const QString third = f.editor()->toPlainText();
    QVERIFY(decryptProtectedText(third.toStdString(), "A new line of verse, slowly") == SecretString("same text"));
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("same text"));
    f.editor()->setPlainText(first);
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    QCOMPARE(f.editor()->toPlainText(), first); // the old password's text stays locked
}

void ProtectedFormatWindowTest::aWrongPasswordOrAChangedTextLeavesTheEditorAlone_data() {
    QTest::addColumn<QString>("decryptPassword");
    QTest::addColumn<int>("changedLine");
    QTest::newRow("wrong password") << "another pw" << -1;
    QTest::newRow("a changed character") << "Tall tree, quiet harbour" << 1;
    QTest::newRow("a line taken out") << "Tall tree, quiet harbour" << 2;
}

void ProtectedFormatWindowTest::aWrongPasswordOrAChangedTextLeavesTheEditorAlone() {
    QFETCH(QString, decryptPassword);
    QFETCH(int, changedLine);
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QString(3000, u'z'));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    QStringList lines = f.editor()->toPlainText().split(u'\n');
    if (changedLine == 1) {
        lines[1][5] = lines[1][5] == u'A' ? u'B' : u'A';
    } else if (changedLine == 2) {
        lines.removeAt(2);
    }
    const QString armoured = lines.join(u'\n');
    f.editor()->setPlainText(armoured);
    f.setSetting(settings::kProtectedPassword, decryptPassword);
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    // The text's own password is asked for once; given up, the text stays.
    QCOMPARE(f.dialogs.texts(), (QStringList{kAskAgain.arg(QStringLiteral("this text")),
                                             QStringLiteral("Wrong password, or the text was changed.")}));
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
        // New outputs each time: replacing one would ask first.
        QFile::remove(f.workPath(QStringLiteral("sealed.vq")));
        QFile::remove(f.workPath(QStringLiteral("back.bin")));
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
        QCOMPARE(f.status(), QStringLiteral("Decryption complete (protected format, verified)..."));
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
    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    QCOMPARE(f.dialogs.texts(),
             (QStringList{QStringLiteral("\"%1\" already exists. Do you want to overwrite this file?")
                              .arg(f.workPath(QStringLiteral("back.bin"))),
                          kAskAgain.arg(QStringLiteral("the file sealed.vq")),
                          QStringLiteral("Wrong password, or the file was changed.")}));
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
    f.field(QStringLiteral("txtSpecialPass"))->setText(QStringLiteral("Orchid tundra 47 velvet"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.status(), QStringLiteral("Processing complete..."));
    // The protected marker right after the carrier, and no magic after it.
    const QByteArray hidden = readBytes(f.workPath(QStringLiteral("hidden.png")));
    QCOMPARE(hidden.mid(5000, kProtectedMarkerSize),
             QByteArray::fromStdString(ProtectedCarrierMarker("Orchid tundra 47 velvet", "Tall tree, quiet harbour")));
    QVERIFY(!hidden.contains("\x89VLQ"));

    f.pages()->setCurrentIndex(3);
    f.field(QStringLiteral("txtIPextract"))->setText(f.workPath(QStringLiteral("hidden.png")));
    f.field(QStringLiteral("txtOPextract"))->setText(f.workPath(QStringLiteral("message.bin")));
    f.field(QStringLiteral("txtSPext"))->setText(QStringLiteral("Orchid tundra 47 velvet"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.bin"))), embed);

    // The protected password makes the marker too: with another one stored,
    // the message is not found, and its own password is asked for.
    f.setSetting(settings::kProtectedPassword, QStringLiteral("wrong pw"));
    writeBytes(f.workPath(QStringLiteral("message.bin")), "keep me");
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.dialogs.texts().size(), 2);
    QVERIFY(f.dialogs.texts().at(0).startsWith(QStringLiteral("No message found with your protected password.")));
    QVERIFY(f.dialogs.texts().at(1).startsWith(QStringLiteral("No hidden message found in ")));
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.bin"))), QByteArray("keep me"));
}

// A compatible file gives its password away to anyone who knows how the file
// begins: the protected format must never be locked with that password.
void ProtectedFormatWindowTest::theProtectedFormatHasAPasswordOfItsOwn() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("contract"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    const std::string armoured = f.editor()->toPlainText().toStdString();
    QVERIFY(decryptProtectedText(armoured, "Tall tree, quiet harbour") == SecretString("contract"));
    QVERIFY_THROWS_EXCEPTION(EVerificationFailed, decryptProtectedText(armoured, "compatible pw"));

    // Without "pp" nothing is encrypted in the protected format.
    f.store->WriteSetting(QStringLiteral("Settings"), QStringLiteral("pp"), QStringLiteral("short"));
    f.editor()->setPlainText(QStringLiteral("contract"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("contract"));
    QCOMPARE(f.dialogs.texts().size(), 1);
    QVERIFY(f.dialogs.texts().first().startsWith(QStringLiteral("Protected password not valid.")));
}

// A file from someone else opens with its own password, asked once.
void ProtectedFormatWindowTest::aStoredPasswordThatDoesNotOpenItAsksForTheInputsOwn() {
    WindowFixture& f = *m_fixture;
    const std::string armoured = encryptProtectedText("their text", "their password", {1024, 1, 1}, "\n");
    f.editor()->setPlainText(QString::fromStdString(armoured));
    f.dialogs.inputAnswers.push_back(QStringLiteral("their password"));
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    waitForJob();
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("their text"));
    QCOMPARE(f.dialogs.texts(), QStringList{kAskAgain.arg(QStringLiteral("this text"))});

    // Asked once only: a second wrong password gives up with the editor as it was.
    f.dialogs.clear();
    f.editor()->setPlainText(QString::fromStdString(armoured));
    f.dialogs.inputAnswers.push_back(QStringLiteral("still wrong"));
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    waitForJob();
    QCOMPARE(f.dialogs.texts(), (QStringList{kAskAgain.arg(QStringLiteral("this text")),
                                             QStringLiteral("Wrong password, or the text was changed.")}));
    QCOMPARE(f.editor()->toPlainText(), QString::fromStdString(armoured));
}

// Compatible input cannot be verified, and anyone can forge it: when new
// encryptions are protected the user is asked first, and No changes nothing.
void ProtectedFormatWindowTest::compatibleInputIsReadOnlyWhenTheUserSaysSo() {
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionFormat, QStringLiteral("Compatible"));
    f.editor()->setPlainText(QStringLiteral("old style"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    const QString encrypted = f.editor()->toPlainText();
    f.pages()->setCurrentIndex(1);
    writeBytes(f.workPath(QStringLiteral("plain.bin")), "old file");
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("plain.bin")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("old.vq")));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    f.editor()->clear();
    writeBytes(f.workPath(QStringLiteral("carrier.png")), QByteArray(500, 'c'));
    f.pages()->setCurrentIndex(2);
    f.field(QStringLiteral("txtIP1hide"))->setText(f.workPath(QStringLiteral("carrier.png")));
    f.field(QStringLiteral("txtOP1hide"))->setText(f.workPath(QStringLiteral("hidden.png")));
    f.field(QStringLiteral("txtEmbedFile"))->setText(f.workPath(QStringLiteral("plain.bin")));
    f.field(QStringLiteral("txtSpecialPass"))->setText(QStringLiteral("Orchid tundra 47 velvet"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    f.setSetting(settings::kEncryptionFormat, QStringLiteral("Protected"));
    f.dialogs.clear();

    f.pages()->setCurrentIndex(3);
    f.field(QStringLiteral("txtIPextract"))->setText(f.workPath(QStringLiteral("hidden.png")));
    f.field(QStringLiteral("txtOPextract"))->setText(f.workPath(QStringLiteral("message.bin")));
    f.field(QStringLiteral("txtSPext"))->setText(QStringLiteral("Orchid tundra 47 velvet"));
    f.dialogs.confirmAnswers.push_back(false);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("The hidden message is in the compatible format: a "
                                                           "changed file or a wrong password cannot be detected. "
                                                           "Decrypt it anyway?")});
    QVERIFY(!QFile::exists(f.workPath(QStringLiteral("message.bin"))));
    f.dialogs.confirmAnswers.push_back(true);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    waitForJob();
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.bin"))), QByteArray("old file"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
    f.dialogs.clear();

    f.pages()->setCurrentIndex(1);
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("old.vq")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("back.bin")));
    f.dialogs.confirmAnswers.push_back(false);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("The file old.vq is in the compatible format: a changed "
                                                           "file or a wrong password cannot be detected. Decrypt it "
                                                           "anyway?")});
    QVERIFY(!f.find(QStringLiteral("btnCancelJob"))->isVisible());
    QVERIFY(!QFile::exists(f.workPath(QStringLiteral("back.bin"))));
    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    QCOMPARE(readBytes(f.workPath(QStringLiteral("back.bin"))), QByteArray("old file"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));

    f.pages()->setCurrentIndex(0);
    f.editor()->setPlainText(encrypted);
    f.dialogs.clear();
    f.dialogs.confirmAnswers.push_back(false);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("The text is in the compatible format: a changed text "
                                                           "or a wrong password cannot be detected. Decrypt it "
                                                           "anyway?")});
    QCOMPARE(f.dialogs.boxes.front().kind, QStringLiteral("confirm"));
    QCOMPARE(f.editor()->toPlainText(), encrypted);
}

// An input may ask for any cost; Argon2id cannot be stopped once running, so
// Cancel gives the window back at once and the derivation ends on its own.
void ProtectedFormatWindowTest::cancelGivesTheWindowBackWhileAKeyIsDerived() {
    WindowFixture& f = *m_fixture;
    const QStringList lines =
        QString::fromStdString(encryptProtectedText("text", "Tall tree, quiet harbour", {1024, 1, 1}, "\n"))
            .split(u'\n');
    QByteArray sealed = QByteArray::fromBase64(lines.mid(1, lines.size() - 2).join(QString()).toLatin1());
    // The header's cost, little-endian: 256 MiB and 8 passes, seconds of work.
    qToLittleEndian<quint32>(256 * 1024, sealed.data() + 12);
    qToLittleEndian<quint32>(8, sealed.data() + 16);
    QStringList crafted{lines.first()};
    const QByteArray body = sealed.toBase64();
    for (qsizetype at = 0; at < body.size(); at += 64) {
        crafted << QString::fromLatin1(body.mid(at, 64));
    }
    crafted << lines.last();
    const QString armoured = crafted.join(u'\n');

    auto* cancel = f.find<QPushButton>(QStringLiteral("btnCancelJob"));
    const auto cancelPromptly = [&] {
        QVERIFY(cancel->isVisible());
        QElapsedTimer clock;
        clock.start();
        cancel->click();
        QTRY_VERIFY_WITH_TIMEOUT(!cancel->isVisible(), 2000);
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(f.status(), QStringLiteral("Cancelled: nothing was written..."));
    };
    f.editor()->setPlainText(armoured);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QVERIFY(f.editor()->isReadOnly());
    cancelPromptly();
    QVERIFY(!f.editor()->isReadOnly());
    QCOMPARE(f.editor()->toPlainText(), armoured);

    writeBytes(f.workPath(QStringLiteral("crafted.vq")), sealed);
    f.pages()->setCurrentIndex(1);
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("crafted.vq")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("back.bin")));
    f.trigger(QStringLiteral("mnuDecrypt"));
    cancelPromptly();
    QVERIFY(!QFile::exists(f.workPath(QStringLiteral("back.bin"))));
    QVERIFY(f.dialogs.boxes.empty());

    // A logout or SIGTERM closes the window without waiting for a derivation.
    f.trigger(QStringLiteral("mnuDecrypt"));
    QVERIFY(cancel->isVisible());
    QElapsedTimer clock;
    clock.start();
    f.window().closeWithoutQuestions();
    m_fixture.reset();
    QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
}

void ProtectedFormatWindowTest::aCostAboveTheLimitIsPaidOnlyWhenTheUserAccepts_data() {
    QTest::addColumn<bool>("filePage");
    QTest::addColumn<quint32>("memoryKiB");
    QTest::addColumn<quint32>("passes");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("question");
    const QString question = QStringLiteral("%1 asks for %2 to derive its key, more than is paid without asking. "
                                            "That cost is paid before anything can be verified, so accept it only "
                                            "for an input you trust. Pay it?");
    const QString textQuestion = question.arg(QStringLiteral("This text"), QStringLiteral("1 MiB and 9 passes"));
    const QString fileQuestion =
        question.arg(QStringLiteral("The file costly.vq"), QStringLiteral("257 MiB and 1 pass"));
    // Each just over one of the limit's two bounds, and cheap to pay.
    QTest::newRow("text page, refused") << false << 1024u << 9u << false << textQuestion;
    QTest::newRow("text page, accepted") << false << 1024u << 9u << true << textQuestion;
    QTest::newRow("file page, refused") << true << 257u * 1024 << 1u << false << fileQuestion;
    QTest::newRow("file page, accepted") << true << 257u * 1024 << 1u << true << fileQuestion;
}

// A crafted input may ask for any cost, paid before anything is verified: the
// window pays more than its limit only once the user says so.
void ProtectedFormatWindowTest::aCostAboveTheLimitIsPaidOnlyWhenTheUserAccepts() {
    QFETCH(bool, filePage);
    QFETCH(quint32, memoryKiB);
    QFETCH(quint32, passes);
    QFETCH(bool, accepted);
    QFETCH(QString, question);
    WindowFixture& f = *m_fixture;
    const protected_format::Argon2Cost cost{memoryKiB, passes, 1};
    const QString armoured =
        QString::fromStdString(encryptProtectedText("costly text", "Tall tree, quiet harbour", cost, "\n"));
    f.editor()->setPlainText(armoured);
    if (filePage) {
        writeBytes(f.workPath(QStringLiteral("plain.bin")), "costly file");
        encryptProtectedFile(f.workPath(QStringLiteral("plain.bin")).toStdString(),
                             f.workPath(QStringLiteral("costly.vq")).toStdString(), "Tall tree, quiet harbour", nullptr,
                             cost);
        f.pages()->setCurrentIndex(1);
        f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("costly.vq")));
        f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("back.bin")));
    }
    f.dialogs.confirmAnswers.push_back(accepted);
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList{question});
    QCOMPARE(f.dialogs.boxes.front().kind, QStringLiteral("confirm"));
    // Paying is the risky answer: Enter does not give it.
    QCOMPARE(f.dialogs.boxes.front().defaultButton, QStringLiteral("No"));
    if (!accepted) {
        QCOMPARE(f.status(), QStringLiteral("Nothing was decrypted..."));
        QCOMPARE(f.editor()->toPlainText(), armoured);
        QVERIFY(!QFile::exists(f.workPath(QStringLiteral("back.bin"))));
        return;
    }
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (protected format, verified)..."));
    if (filePage) {
        QCOMPARE(readBytes(f.workPath(QStringLiteral("back.bin"))), QByteArray("costly file"));
    } else {
        QCOMPARE(f.editor()->toPlainText(), QStringLiteral("costly text"));
    }
}

// A derivation cannot be stopped: after Cancel it runs on, holding its memory.
// The next job waits for it, saying so, and one cancelled while it waits
// derives nothing, so that Decrypt, Cancel and Decrypt again never run two.
// The job left running here is an encryption whose input is a pipe nobody
// writes to: it waits in opening it, and goes on (to find itself cancelled)
// exactly when the test opens the pipe's other end.
void ProtectedFormatWindowTest::aCancelledDerivationEndsBeforeTheNextOneStarts() {
    WindowFixture& f = *m_fixture;
    const QByteArray pipe = QFile::encodeName(f.workPath(QStringLiteral("slow.pipe")));
    QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
    // Opening the writing end lets the reader's open return; closing it at
    // once gives the reader the end of its input.
    const auto openWriter = [&pipe] {
        const int fd = ::open(pipe.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ::close(fd);
        }
        return fd >= 0;
    };
    // Whatever fails below, the job's thread is let go before the folder goes.
    struct LetGo {
        std::function<bool()> openWriter;
        ~LetGo() { openWriter(); }
    } const letGo{openWriter};

    f.pages()->setCurrentIndex(1);
    f.field(QStringLiteral("txtInputFile"))->setText(QFile::decodeName(pipe));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("out.vq")));
    f.trigger(QStringLiteral("mnuEncrypt"));
    auto* cancel = f.find<QPushButton>(QStringLiteral("btnCancelJob"));
    QVERIFY(cancel->isVisible());
    cancel->click();
    QCOMPARE(f.status(), QStringLiteral("Cancelled: nothing was written..."));

    const QString armoured =
        QString::fromStdString(encryptProtectedText("waited for", "Tall tree, quiet harbour", {1024, 1, 1}, "\n"));
    f.pages()->setCurrentIndex(0);
    f.editor()->setPlainText(armoured);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.status(), QStringLiteral("Waiting for a cancelled job to end..."));
    QVERIFY(cancel->isVisible());
    cancel->click();
    QCOMPARE(f.status(), QStringLiteral("Cancelled: nothing was written..."));
    QCOMPARE(f.editor()->toPlainText(), armoured);

    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.status(), QStringLiteral("Waiting for a cancelled job to end..."));
    QTRY_VERIFY(openWriter());
    waitForJob();
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("waited for"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (protected format, verified)..."));
    QVERIFY(!QFile::exists(f.workPath(QStringLiteral("out.vq"))));
    QVERIFY(f.dialogs.boxes.empty());
}

void ProtectedFormatWindowTest::anEasyProtectedPasswordIsUsedOnlyWhenTheUserSaysSo_data() {
    QTest::addColumn<QString>("protectedPassword");
    QTest::addColumn<QString>("compatiblePassword");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::newRow("a common word, No") << "password"
                                       << "compatible pw" << true << false;
    QTest::newRow("a common word, Yes") << "password"
                                        << "compatible pw" << true << true;
    QTest::newRow("the program's name and a year") << "Velloquin2025!"
                                                   << "compatible pw" << true << false;
    QTest::newRow("made from the compatible password") << "Blue kettle, 7 lanterns!"
                                                       << "Blue kettle, 7 lanterns" << true << false;
    QTest::newRow("the same beside another compatible password") << "Blue kettle, 7 lanterns!"
                                                                 << "compatible pw" << false << false;
}

// Each guess at a protected password costs an attacker one derivation, which
// is little for one an attacker tries early; such a password encrypts only
// after a Yes, and No (the default) leaves the text as it was.
void ProtectedFormatWindowTest::anEasyProtectedPasswordIsUsedOnlyWhenTheUserSaysSo() {
    QFETCH(QString, protectedPassword);
    QFETCH(QString, compatiblePassword);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kProtectedPassword, protectedPassword);
    f.setSetting(settings::kEncryptionPassword, compatiblePassword);
    f.setSetting(settings::kDecryptionPassword, compatiblePassword);
    f.editor()->setPlainText(QStringLiteral("contract"));
    f.dialogs.confirmAnswers.push_back(answer);
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForJob();
    if (!asked) {
        QVERIFY(f.dialogs.boxes.empty());
    } else {
        QCOMPARE(f.dialogs.boxes.size(), std::size_t{1});
        QVERIFY2(f.dialogs.boxes.front().text.startsWith(QStringLiteral("Your protected password is easy to guess")),
                 qPrintable(f.dialogs.boxes.front().text));
        QCOMPARE(f.dialogs.boxes.front().defaultButton, QStringLiteral("No"));
    }
    if (asked && !answer) {
        QCOMPARE(f.editor()->toPlainText(), QStringLiteral("contract"));
        QCOMPARE(f.status(), QStringLiteral("Nothing was encrypted..."));
        return;
    }
    QVERIFY(decryptProtectedText(f.editor()->toPlainText().toStdString(), protectedPassword.toStdString()) ==
            SecretString("contract"));
}

void ProtectedFormatWindowTest::thePreferencesKeepTheProtectedPasswordApart_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("retyped");
    QTest::addColumn<QString>("refusal");
    const QString apart = QStringLiteral("The protected password must differ from the encryption and decryption "
                                         "passwords, since a compatible file gives its password away to anyone who "
                                         "knows how the file begins.");
    QTest::newRow("accepted") << "Rv4 lantern quarry"
                              << "Rv4 lantern quarry" << QString();
    QTest::newRow("not retyped alike")
        << "Rv4 lantern quarry"
        << "Rv4 lantern"
        << "Sorry, the Protected password and its retyped copy do not match.  Please re-enter them.";
    QTest::newRow("too short") << "short"
                               << "short"
                               << "The protected password must be at least 8 characters long.";
    QTest::newRow("the encryption password") << "compatible pw"
                                             << "compatible pw" << apart;
    QTest::newRow("the decryption password") << "decryption pw"
                                             << "decryption pw" << apart;
    QTest::newRow("none while protected") << ""
                                          << ""
                                          << "The protected format needs a password of its own: enter one.";
}

void ProtectedFormatWindowTest::thePreferencesKeepTheProtectedPasswordApart() {
    QFETCH(QString, password);
    QFETCH(QString, retyped);
    QFETCH(QString, refusal);
    WindowFixture& f = *m_fixture;
    f.trigger(QStringLiteral("Options1"));
    auto* preferences = f.window().findChild<QDialog*>(QStringLiteral("frmPrefs"));
    QVERIFY(preferences != nullptr);
    const auto field = [preferences](const char* name) {
        return preferences->findChild<QLineEdit*>(QString::fromLatin1(name));
    };
    QCOMPARE(field("ppass")->text(), QStringLiteral("Tall tree, quiet harbour"));
    field("dpass")->setText(QStringLiteral("decryption pw"));
    field("ppass")->setText(QStringLiteral("password1"));
    auto* strength = preferences->findChild<QLabel*>(QStringLiteral("lblStrength"));
    QVERIFY(strength->text().contains(QStringLiteral("Weak")));
    field("ppass")->setText(password);
    field("confirmpp")->setText(retyped);
    QTest::mouseClick(preferences->findChild<QPushButton*>(QStringLiteral("btnSave")), Qt::LeftButton);
    if (refusal.isEmpty()) {
        QVERIFY(!strength->text().contains(QStringLiteral("Weak")));
        QTRY_VERIFY(f.window().findChild<QDialog*>(QStringLiteral("frmPrefs")) == nullptr);
        QCOMPARE(f.setting(settings::kProtectedPassword), password);
        QVERIFY(f.dialogs.boxes.empty());
        return;
    }
    QCOMPARE(f.dialogs.texts(), QStringList{refusal});
    QCOMPARE(f.setting(settings::kProtectedPassword), QStringLiteral("Tall tree, quiet harbour"));
    preferences->close();
}

// A text encrypted outside the window, as the command-line tool takes its
// bytes: not UTF-8 but the Windows code page, with a byte it leaves undefined.
void ProtectedFormatWindowTest::aTextInTheWindowsCodePageKeepsEveryCharacter() {
    WindowFixture& f = *m_fixture;
    const QByteArray legacy("Gr\xfc\xdf\x65 \x80 caf\xe9 \x81\r\nsecond line");
    const std::string armour = encryptProtectedText({legacy.constData(), static_cast<std::size_t>(legacy.size())},
                                                    "Tall tree, quiet harbour", protected_format::kDefaultCost, "\n");
    f.editor()->setPlainText(QString::fromStdString(armour));
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList());
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("Grüße € café \u0081\nsecond line"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (protected format, verified)..."));
    // Nothing was lost: the editor's text gives the bytes back.
    const QString text = f.editor()->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    QCOMPARE(ui::encodeText(text, ui::TTextEncoding::Windows1252), legacy);
}

QTEST_MAIN(ProtectedFormatWindowTest)
#include "ProtectedFormatWindowTest.moc"
