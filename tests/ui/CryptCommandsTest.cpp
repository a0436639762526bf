// SPDX-License-Identifier: GPL-3.0-or-later
// The Encrypt and Decrypt commands on the real window: the passes over the
// editor's lines, and the File page's operations off the window's thread.

#include "PrivateDesktopSession.h"
#include "SettingsKeys.h"
#include "Twofish.h"
#include "WindowFixture.h"

#include <QDir>
#include <QPushButton>
#include <QtTest>

using namespace velloquin;
using velloquin::test::PrivateDesktopSession;
using velloquin::test::WindowFixture;

namespace {

// The lines as the cipher's own string operations encrypt them in one chained pass.
QString expectedEncryption(const QStringList& lines, const std::string& password, const std::string& key) {
    // Rebuilds, apart from the window, the cipher its text commands should use: CBC, string mode
    // smEncode, the key from key and the IV from password. The editor can then be compared against
    // an encryption the window did not make.
    TTwofish cipher;
    cipher.CipherMode = TCipherMode::CBC;
    cipher.StringMode = TStringMode::smEncode;
    cipher.SetKeyString(key);
    cipher.SetIVString(password);
    QStringList encrypted;
    // Every line, empty ones included, goes through EncryptString on the same cipher object, so
    // each line starts from the state the previous line left and the pass is chained as the cipher
    // makes it.
    for (const QString& line : lines) {
        encrypted << QString::fromStdString(cipher.EncryptString(line.toStdString()));
    }
    // Joined with a bare '\n' because toPlainText reports the editor's line breaks that way.
    return encrypted.join(u'\n');
}

// Lists plain and hidden files without . and .., sorted by name. A leftover temporary or partial
// file, hidden or not, then shows up in the comparison, and the order of the list is fixed.
QStringList folderEntries(const QString& path) {
    return QDir(path).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Drives the window's Encrypt and Decrypt commands through the fixture. Settings are written into
// the store and answers to dialogs are queued in f.dialogs beforehand. The tests then read back
// the editor, the status text, the logged boxes and the files in the work folder.
class CryptCommandsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function and every data row, so each starts with a new started window
    // and a new dialog log.
    void init();
    // Destroys the window before the next init builds another one.
    void cleanup();

    void encryptionChainsAcrossLinesAndIsOneUndoStep();
    void decryptionGivesTheTextBackWithTheDecryptionPassword();
    void decryptionIsAllOrNothing();
    void missingOrShortPasswordsAreRefused_data();
    void missingOrShortPasswordsAreRefused();
    void decryptionPasswordIsAskedOnceWhenNoneIsStored();
    void cipherKeyComesFromTheStore();
    void filePagePathChecks_data();
    void filePagePathChecks();
    void filePageRoundTrip();
    void cancelledFileOperationLeavesNothing();
    void closingDuringAFileOperationAsksFirst();
    void aLogoutStopsAFileOperationWithoutAsking();
    void filePageDecryptionNeedsAPassword_data();
    void filePageDecryptionNeedsAPassword();
    void filePageAsksBeforeReplacingAnOutput_data();
    void filePageAsksBeforeReplacingAnOutput();
    void compatibleInputIsReadOnlyWhenTheUserSaysSoOnceAProtectedPasswordExists_data();
    void compatibleInputIsReadOnlyWhenTheUserSaysSoOnceAProtectedPasswordExists();
    void theProtectedPasswordNeverServesTheCompatibleFormat_data();
    void theProtectedPasswordNeverServesTheCompatibleFormat();

private:
    void waitForFileOperation();
    // Starts encrypting a 512 MiB file "big.bin" into "out.vq" from the File page.
    void startLongEncryption();

    // Declared before m_fixture, so it is built first. As a member of the test object it stays up
    // across every init and cleanup pair. The argument asks for a session with the secret service
    // running.
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
    std::unique_ptr<WindowFixture> m_fixture;
};

void CryptCommandsTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->start();
}

void CryptCommandsTest::cleanup() {
    m_fixture.reset();
}

// Waits for the job's cancel button to hide, which marks the end of a file operation, for at most
// 60 s. If no job was started, the button is already hidden and the wait returns at once.
void CryptCommandsTest::waitForFileOperation() {
    auto* progress = m_fixture->find(QStringLiteral("btnCancelJob"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), 60000);
    // qWait(0) lets events still queued run before the caller checks the status, the boxes or the
    // files.
    QTest::qWait(0);
}

// "pw" has two characters, which the Encrypt command takes, while one character is refused. resize
// makes a 512 MiB file without writing its bytes one by one, and that size keeps the job running
// while the caller goes on.
void CryptCommandsTest::startLongEncryption() {
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionPassword, QStringLiteral("pw"));
    QFile big(f.workPath(QStringLiteral("big.bin")));
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(512LL * 1024 * 1024));
    big.close();
    // Page 1 is the File page. trigger returns while the operation runs off the window's thread,
    // with btnCancelJob shown.
    f.pages()->setCurrentIndex(1);
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("big.bin")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("out.vq")));
    f.trigger(QStringLiteral("mnuEncrypt"));
}

void CryptCommandsTest::encryptionChainsAcrossLinesAndIsOneUndoStep() {
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionPassword, QStringLiteral("Zq7-encrypt"));
    // The lines hold an empty line in the middle and one at the end, a 5000-character line, and
    // accented letters, which toStdString passes to the cipher as UTF-8.
    const QStringList lines = {QStringLiteral("Attack at dawn"), QString(), QString(5000, u'x'),
                               QStringLiteral("Grüße, naïve café"), QString()};
    f.editor()->setPlainText(lines.join(u'\n'));
    f.trigger(QStringLiteral("mnuEncrypt"));

    // No cipher key is stored here, so the window uses "Velloquin", the key that a stored
    // kCipherKey replaces in cipherKeyComesFromTheStore.
    QCOMPARE(f.editor()->toPlainText(), expectedEncryption(lines, "Zq7-encrypt", "Velloquin"));
    QCOMPARE(f.status(), QStringLiteral("Encryption complete..."));
    // Encryption reports only through the status line: no box is logged.
    QVERIFY(f.dialogs.boxes.empty());
    QCOMPARE(f.editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    // A single undo brings back the whole plain text, so the pass replaced the document as one
    // edit and not line by line.
    f.editor()->undo();
    QCOMPARE(f.editor()->toPlainText(), lines.join(u'\n'));
}

// The text is encrypted with the decryption password and no encryption password is stored. A
// success therefore shows that Decrypt reads kDecryptionPassword.
void CryptCommandsTest::decryptionGivesTheTextBackWithTheDecryptionPassword() {
    WindowFixture& f = *m_fixture;
    const QStringList lines = {QStringLiteral("first"), QString(), QStringLiteral("third line")};
    f.setSetting(settings::kDecryptionPassword, QStringLiteral("shared secret"));
    f.editor()->setPlainText(expectedEncryption(lines, "shared secret", "Velloquin"));
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), lines.join(u'\n'));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
}

void CryptCommandsTest::decryptionIsAllOrNothing() {
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kDecryptionPassword, QStringLiteral("pw"));
    const QString encrypted = expectedEncryption({QStringLiteral("one"), QStringLiteral("two")}, "pw", "Velloquin");
    const QString damaged = encrypted + QStringLiteral("\n\nshort");
    f.editor()->setPlainText(damaged);
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), damaged);
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Line 4: Twofish: Input not valid - too short.")});
    // Even a refused pass leaves wrapping at the widget width.
    QCOMPARE(f.editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

// A storedPassword of "-" stores nothing at all, unlike "", which stores an empty value. The
// refusal text differs between Encrypt and Decrypt.
void CryptCommandsTest::missingOrShortPasswordsAreRefused_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("storedPassword"); // "-" stores none
    QTest::addColumn<QString>("message");
    const QString encryptRefusal =
        QStringLiteral("Encryption password not valid.  Please enter one using File->Preferences menu.");
    QTest::newRow("encrypt, none stored") << "mnuEncrypt"
                                          << "-" << encryptRefusal;
    QTest::newRow("encrypt, one character") << "mnuEncrypt"
                                            << "x" << encryptRefusal;
    // An empty stored decryption password counts as stored: no prompt appears, only the refusal.
    // With nothing stored, Decrypt asks first, as decryptionPasswordIsAskedOnceWhenNoneIsStored
    // shows.
    QTest::newRow("decrypt, empty stored") << "mnuDecrypt"
                                           << ""
                                           << "Password not valid";
}

void CryptCommandsTest::missingOrShortPasswordsAreRefused() {
    QFETCH(QString, command);
    QFETCH(QString, storedPassword);
    QFETCH(QString, message);
    WindowFixture& f = *m_fixture;
    if (storedPassword != QStringLiteral("-")) {
        // Each command reads its own setting, so the value goes where the command under test
        // looks.
        const auto key =
            command == QStringLiteral("mnuEncrypt") ? settings::kEncryptionPassword : settings::kDecryptionPassword;
        f.setSetting(key, storedPassword);
    }
    f.editor()->setPlainText(QStringLiteral("untouched"));
    f.trigger(command);
    // Exactly one box is logged, the refusal, and the editor text stays as it was set.
    QCOMPARE(f.dialogs.texts(), QStringList{message});
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("untouched"));
}

// The one queued answer serves the prompt. The log then holds that single input box, with its
// title and its text.
void CryptCommandsTest::decryptionPasswordIsAskedOnceWhenNoneIsStored() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(expectedEncryption({QStringLiteral("typed")}, "typed pw", "Velloquin"));
    f.dialogs.inputAnswers.push_back(QStringLiteral("typed pw"));
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("typed"));
    QCOMPARE(f.dialogs.boxes.size(), std::size_t{1});
    QCOMPARE(f.dialogs.boxes[0].title, QStringLiteral("Decryption Password"));
    QCOMPARE(f.dialogs.boxes[0].text, QStringLiteral("Enter password:"));

    // Cancelling the prompt is an empty password.
    f.dialogs.clear();
    // Nothing is queued now, so the prompt is cancelled. The prompt comes again before the
    // refusal, so the password typed in the first run was not kept.
    f.trigger(QStringLiteral("mnuDecrypt"));
    QCOMPARE(f.dialogs.texts(), (QStringList{QStringLiteral("Enter password:"), QStringLiteral("Password not valid")}));
}

// A stored kCipherKey replaces the key "Velloquin" used when none is stored, while the IV still
// comes from the encryption password.
void CryptCommandsTest::cipherKeyComesFromTheStore() {
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionPassword, QStringLiteral("pw"));
    f.setSetting(settings::kCipherKey, QStringLiteral("my own key"));
    f.editor()->setPlainText(QStringLiteral("secret"));
    f.trigger(QStringLiteral("mnuEncrypt"));
    QCOMPARE(f.editor()->toPlainText(), expectedEncryption({QStringLiteral("secret")}, "pw", "my own key"));
}

// focus names the field that a refusal moves to; empty means the checks passed and the operation
// itself reported. The rows show the limits after blanks are trimmed: the input needs 4 characters
// and the output 5. The input is checked first, and the output message ends with the trimmed name.
void CryptCommandsTest::filePagePathChecks_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    const QString inputRefusal = QStringLiteral("Sorry, invalid file name found for Input file.");
    QTest::newRow("both empty: the input first") << ""
                                                 << "" << inputRefusal << "txtInputFile";
    QTest::newRow("input of 3 characters") << "abc"
                                           << "abcde" << inputRefusal << "txtInputFile";
    // Tabs, spaces and a newline around "abc" are trimmed, leaving 3 characters, so the input is
    // still refused.
    QTest::newRow("blanks count as nothing") << " \t abc \n"
                                             << "abcde" << inputRefusal << "txtInputFile";
    // The output " wxyz " trims to 4 characters, one short of the limit, and the message repeats
    // the trimmed text.
    QTest::newRow("output of 4 characters") << "abcd"
                                            << " wxyz "
                                            << "Sorry, invalid file name found for Output file:wxyz"
                                            << "txtOutputFile";
    QTest::newRow("output of blanks") << "abcd"
                                      << "   "
                                      << "Sorry, invalid file name found for Output file:"
                                      << "txtOutputFile";
    // "abcd" and "abcde" clear the checks, so the File page runs the operation. It then fails on
    // the missing input, resolved against the working folder.
    QTest::newRow("4 and 5 pass to the operation") << "abcd"
                                                   << "abcde"
                                                   << "Twofish: Input file not found: abcd (No such file or directory)."
                                                   << "";
}

void CryptCommandsTest::filePagePathChecks() {
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionPassword, QStringLiteral("pw"));
    // Sets the process's working folder, so the relative names in the rows resolve inside the work
    // folder.
    QDir::setCurrent(f.workPath(QString()));
    f.field(QStringLiteral("txtInputFile"))->setText(input);
    f.field(QStringLiteral("txtOutputFile"))->setText(output);
    // From another page than File: the commands still take the File page's fields.
    f.pages()->setCurrentIndex(2);
    f.trigger(QStringLiteral("mnuEncrypt"));
    // Only the last row starts a job. After a refusal the cancel button never shows, and the wait
    // returns at once.
    waitForFileOperation();
    QCOMPARE(f.dialogs.texts(), QStringList{message});
    if (!focus.isEmpty()) {
        // A refusal beeps once, brings the File page (index 1) forward and focuses the field at
        // fault.
        QCOMPARE(f.dialogs.beeps, 1);
        QCOMPARE(f.pages()->currentIndex(), 1);
        QCOMPARE(QApplication::focusWidget(), f.field(focus));
    }
}

void CryptCommandsTest::filePageRoundTrip() {
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionPassword, QStringLiteral("file pw"));
    f.setSetting(settings::kDecryptionPassword, QStringLiteral("file pw"));
    // The 300000 bytes follow i*7 mod 251: i=0 gives 0, i=1 gives 7, and i=36 gives 252-251=1. NUL
    // and every value up to 250 therefore appear, so the file path must handle raw bytes.
    QByteArray content(300000, '\0');
    for (int i = 0; i < content.size(); ++i) {
        content[i] = static_cast<char>(i * 7 % 251);
    }
    test::writeBytes(f.workPath(QStringLiteral("plain.bin")), content);

    f.pages()->setCurrentIndex(1);
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("plain.bin")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("plain.bin.vq")));
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForFileOperation();
    QCOMPARE(f.status(), QStringLiteral("Encryption complete..."));

    // Files use smNormal, raw bytes and not the smEncode text form. The whole content is encrypted
    // in one call, with the same key and IV the window uses.
    TTwofish cipher;
    cipher.CipherMode = TCipherMode::CBC;
    cipher.StringMode = TStringMode::smNormal;
    cipher.SetKeyString("Velloquin");
    cipher.SetIVString("file pw");
    const std::string expected = cipher.EncryptString(content.toStdString());
    QCOMPARE(test::readBytes(f.workPath(QStringLiteral("plain.bin.vq"))), QByteArray::fromStdString(expected));

    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("plain.bin.vq")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("back.bin")));
    // Decrypt reads kDecryptionPassword, which holds the same value, so the output must equal the
    // original bytes.
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForFileOperation();
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
    QCOMPARE(test::readBytes(f.workPath(QStringLiteral("back.bin"))), content);
    // A successful round trip logs no box at all.
    QVERIFY(f.dialogs.boxes.empty());
}

void CryptCommandsTest::cancelledFileOperationLeavesNothing() {
    WindowFixture& f = *m_fixture;
    // out.vq already exists, so starting the job asks to overwrite it, and the queued Yes lets the
    // job start.
    test::writeBytes(f.workPath(QStringLiteral("out.vq")), "previous output");
    f.dialogs.confirmAnswers.push_back(true);
    startLongEncryption();

    auto* cancel = f.find<QPushButton>(QStringLiteral("btnCancelJob"));
    QVERIFY(cancel->isVisible());
    // A second file operation cannot start meanwhile; the editor still works.
    QVERIFY(!f.action(QStringLiteral("mnuEncrypt"))->isEnabled());
    QVERIFY(!f.action(QStringLiteral("tbtnDecrypt"))->isEnabled());
    // On the editor page (index 0), mnuEncrypt is enabled again: the lock covers only file
    // operations.
    f.pages()->setCurrentIndex(0);
    QVERIFY(f.action(QStringLiteral("mnuEncrypt"))->isEnabled());
    f.pages()->setCurrentIndex(1);

    // Cancelling must drop the partial output. out.vq keeps its old bytes, and no other file
    // appears beside big.bin and out.vq.
    QTest::mouseClick(cancel, Qt::LeftButton);
    waitForFileOperation();
    QCOMPARE(f.status(), QStringLiteral("Cancelled: nothing was written..."));
    QCOMPARE(test::readBytes(f.workPath(QStringLiteral("out.vq"))), QByteArray("previous output"));
    QCOMPARE(folderEntries(f.workPath(QString())), (QStringList{QStringLiteral("big.bin"), QStringLiteral("out.vq")}));
    QVERIFY(f.action(QStringLiteral("mnuEncrypt"))->isEnabled());
}

// Answered No, close returns false and keeps both the window and the job running. Answered Yes,
// the window closes, the job stops, and no output, partial or complete, remains.
void CryptCommandsTest::closingDuringAFileOperationAsksFirst() {
    WindowFixture& f = *m_fixture;
    startLongEncryption();
    const QStringList question{QStringLiteral("A file operation is still running. Stop it and exit?")};
    // Assigned rather than pushed, so exactly one answer is queued for this close.
    f.dialogs.confirmAnswers = {false};
    QVERIFY(!f.window().close());
    QCOMPARE(f.dialogs.texts(), question);
    QVERIFY(f.window().isVisible());
    QVERIFY(f.find(QStringLiteral("btnCancelJob"))->isVisible());

    f.dialogs.clear();
    f.dialogs.confirmAnswers = {true};
    QVERIFY(f.window().close());
    QCOMPARE(f.dialogs.texts(), question);
    QCOMPARE(folderEntries(f.workPath(QString())), QStringList{QStringLiteral("big.bin")});
}

void CryptCommandsTest::aLogoutStopsAFileOperationWithoutAsking() {
    WindowFixture& f = *m_fixture;
    startLongEncryption();
    // closeWithoutQuestions stops the running job without any box. It still emits closed exactly
    // once and leaves no output file.
    QSignalSpy closed(&f.window(), &velloquin::ui::TForm1::closed);
    f.window().closeWithoutQuestions();
    QCOMPARE(closed.count(), 1);
    QCOMPARE(f.dialogs.texts(), QStringList());
    QCOMPARE(folderEntries(f.workPath(QString())), QStringList{QStringLiteral("big.bin")});
}

void CryptCommandsTest::filePageDecryptionNeedsAPassword_data() {
    QTest::addColumn<QString>("storedPassword"); // "-" stores none: the prompt is cancelled
    QTest::newRow("cancel at the prompt") << "-";
    QTest::newRow("empty password stored") << "";
}

// Whichever way the password ends up empty, the run refuses it, shows no success status and
// creates no out.txt beside the 64-byte input.
void CryptCommandsTest::filePageDecryptionNeedsAPassword() {
    QFETCH(QString, storedPassword);
    WindowFixture& f = *m_fixture;
    if (storedPassword != QStringLiteral("-")) {
        f.setSetting(settings::kDecryptionPassword, storedPassword);
    }
    test::writeBytes(f.workPath(QStringLiteral("in.vq")), QByteArray(64, 'x'));
    f.pages()->setCurrentIndex(1);
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("in.vq")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("out.txt")));
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForFileOperation();
    // endsWith is used because, in the cancel row, the prompt box comes before the refusal.
    QVERIFY(f.dialogs.texts().endsWith(QStringLiteral("Password not valid")));
    QVERIFY(f.status() != QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
    QCOMPARE(folderEntries(f.workPath(QString())), QStringList{QStringLiteral("in.vq")});
}

void CryptCommandsTest::filePageAsksBeforeReplacingAnOutput_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("replace");
    QTest::newRow("encrypt, Yes") << "mnuEncrypt" << true;
    QTest::newRow("encrypt, No") << "mnuEncrypt" << false;
    QTest::newRow("decrypt, Yes") << "mnuDecrypt" << true;
    QTest::newRow("decrypt, No") << "mnuDecrypt" << false;
}

// An output that exists is replaced only once the user says so, asked as Save asks.
void CryptCommandsTest::filePageAsksBeforeReplacingAnOutput() {
    QFETCH(QString, command);
    QFETCH(bool, replace);
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionPassword, QStringLiteral("file pw"));
    f.setSetting(settings::kDecryptionPassword, QStringLiteral("file pw"));
    test::writeBytes(f.workPath(QStringLiteral("plain.bin")), "plain content");
    f.pages()->setCurrentIndex(1);
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("plain.bin")));
    f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("plain.vq")));
    // A first encryption into the new plain.vq asks nothing, since that output does not exist yet.
    // It also gives the decrypt rows their input.
    f.trigger(QStringLiteral("mnuEncrypt"));
    waitForFileOperation();
    QVERIFY(f.dialogs.boxes.empty());

    const QString output = f.workPath(QStringLiteral("existing.bin"));
    test::writeBytes(output, "previous output");
    const QString input =
        command == QStringLiteral("mnuEncrypt") ? QStringLiteral("plain.bin") : QStringLiteral("plain.vq");
    f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(input));
    f.field(QStringLiteral("txtOutputFile"))->setText(output);
    // One answer is queued for the overwrite question, which is logged as a confirm box with the
    // same wording Save uses.
    f.dialogs.confirmAnswers.push_back(replace);
    f.trigger(command);
    waitForFileOperation();
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("\"%1\" already exists. Do you want to overwrite this file?").arg(output)});
    QCOMPARE(f.dialogs.boxes.front().kind, QStringLiteral("confirm"));
    if (!replace) {
        QCOMPARE(test::readBytes(output), QByteArray("previous output"));
        // In the rows of both commands, the status still holds the first run's text: a declined
        // run writes nothing and sets no new status.
        QCOMPARE(f.status(), QStringLiteral("Encryption complete..."));
        return;
    }
    // The input, key and password are the same as in the first run, so a replaced encrypt output
    // must equal plain.vq byte for byte. A replaced decrypt output is the plain text.
    const QByteArray expected = command == QStringLiteral("mnuEncrypt")
                                    ? test::readBytes(f.workPath(QStringLiteral("plain.vq")))
                                    : QByteArray("plain content");
    QCOMPARE(test::readBytes(output), expected);
}

void CryptCommandsTest::compatibleInputIsReadOnlyWhenTheUserSaysSoOnceAProtectedPasswordExists_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("protectedPasswordStored");
    QTest::addColumn<bool>("filePage");
    QTest::addColumn<QString>("question"); // empty: none is asked
    const QString textQuestion = QStringLiteral("The text is in the compatible format: a changed text or a wrong "
                                                "password cannot be detected. Decrypt it anyway?");
    const QString fileQuestion = QStringLiteral("The file old.vq is in the compatible format: a changed file or a "
                                                "wrong password cannot be detected. Decrypt it anyway?");
    // Without a protected password, a compatible input decrypts with no question. With one stored,
    // the question comes whether the encryption format is Compatible or Protected.
    QTest::newRow("text, no protected password") << "Compatible" << false << false << QString();
    QTest::newRow("text, compatible preferred, protected password stored")
        << "Compatible" << true << false << textQuestion;
    QTest::newRow("text, protected preferred") << "Protected" << true << false << textQuestion;
    QTest::newRow("file, no protected password") << "Compatible" << false << true << QString();
    QTest::newRow("file, compatible preferred, protected password stored")
        << "Compatible" << true << true << fileQuestion;
}

// A forged compatible input needs no password at all; once the user keeps a
// protected password, it is read only after a Yes, whichever format new
// encryptions use. No leaves everything as it was.
void CryptCommandsTest::compatibleInputIsReadOnlyWhenTheUserSaysSoOnceAProtectedPasswordExists() {
    QFETCH(QString, format);
    QFETCH(bool, protectedPasswordStored);
    QFETCH(bool, filePage);
    QFETCH(QString, question);
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kDecryptionPassword, QStringLiteral("old pw"));
    f.setSetting(settings::kEncryptionFormat, format);
    if (protectedPasswordStored) {
        f.setSetting(settings::kProtectedPassword, QStringLiteral("Tall tree, quiet harbour"));
    }
    // The editor's text and old.vq are both made with "old pw", the stored decryption password, so
    // only the question can stop the decryption.
    const QString encrypted = expectedEncryption({QStringLiteral("old words")}, "old pw", "Velloquin");
    if (filePage) {
        TTwofish cipher;
        cipher.CipherMode = TCipherMode::CBC;
        cipher.StringMode = TStringMode::smNormal;
        cipher.SetKeyString("Velloquin");
        cipher.SetIVString("old pw");
        test::writeBytes(f.workPath(QStringLiteral("old.vq")),
                         QByteArray::fromStdString(cipher.EncryptString("old file")));
        f.pages()->setCurrentIndex(1);
        f.field(QStringLiteral("txtInputFile"))->setText(f.workPath(QStringLiteral("old.vq")));
        f.field(QStringLiteral("txtOutputFile"))->setText(f.workPath(QStringLiteral("back.bin")));
    }
    // The editor holds the encrypted text in every row, so the check after No also shows that a
    // File page run leaves the editor alone.
    f.editor()->setPlainText(encrypted);
    const auto decrypted = [&] {
        // Checks the File page's output or the editor, depending on the row's kind.
        return filePage ? test::readBytes(f.workPath(QStringLiteral("back.bin"))) == "old file"
                        : f.editor()->toPlainText() == QStringLiteral("old words");
    };
    if (question.isEmpty()) {
        f.trigger(QStringLiteral("mnuDecrypt"));
        // On the editor page no job starts, and the wait returns at once.
        waitForFileOperation();
        QVERIFY(f.dialogs.boxes.empty());
        QVERIFY(decrypted());
        return;
    }
    // The first answer is No: the editor keeps the encrypted text, and back.bin is never created.
    f.dialogs.confirmAnswers.push_back(false);
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForFileOperation();
    QCOMPARE(f.dialogs.texts(), QStringList{question});
    QVERIFY(!decrypted());
    QCOMPARE(f.editor()->toPlainText(), encrypted);
    QVERIFY(!QFile::exists(f.workPath(QStringLiteral("back.bin"))));

    // Then Yes: the same command now decrypts, and the status says the result cannot be verified.
    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuDecrypt"));
    waitForFileOperation();
    QVERIFY(decrypted());
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
}

void CryptCommandsTest::theProtectedPasswordNeverServesTheCompatibleFormat_data() {
    QTest::addColumn<QString>("storedDecryptionPassword"); // "-" stores none: it is typed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: it decrypts
    const QString why = QStringLiteral("The compatible format cannot keep a password secret: anyone who knows how "
                                       "one file starts can recover it. Nothing was decrypted; use the compatible "
                                       "password");
    QTest::newRow("typed at the prompt") << "-"
                                         << "Tall tree, quiet harbour"
                                         << QStringLiteral("That is your protected password. ") + why + ".";
    QTest::newRow("stored as the decryption password")
        << "Tall tree, quiet harbour" << QString()
        << QStringLiteral("The stored decryption password is your protected password. ") + why +
               ", and change it in File > Preferences.";
    // Only an exact match is refused. The trailing full stop makes this another password, and it
    // decrypts.
    QTest::newRow("another password typed") << "-"
                                            << "Tall tree, quiet harbour." << QString();
}

// Anyone who knows how one compatible file starts can recover its password:
// the Decryption Password prompt refuses the protected one, saying why.
void CryptCommandsTest::theProtectedPasswordNeverServesTheCompatibleFormat() {
    QFETCH(QString, storedDecryptionPassword);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kProtectedPassword, QStringLiteral("Tall tree, quiet harbour"));
    if (storedDecryptionPassword != QStringLiteral("-")) {
        f.setSetting(settings::kDecryptionPassword, storedDecryptionPassword);
    } else {
        f.dialogs.inputAnswers.emplace_back(typed);
    }
    // The text is encrypted with the very password under test: the typed one, or the stored one
    // when nothing is typed. A refusal therefore cannot come from a wrong password.
    const std::string iv = (typed.isEmpty() ? storedDecryptionPassword : typed).toStdString();
    const QString encrypted = expectedEncryption({QStringLiteral("old words")}, iv, "Velloquin");
    f.editor()->setPlainText(encrypted);
    // A Yes is queued for the compatible-format question, which a stored protected password
    // brings, so only the password decides the outcome.
    f.dialogs.confirmAnswers.push_back(true);
    f.trigger(QStringLiteral("mnuDecrypt"));
    if (refusal.isEmpty()) {
        QCOMPARE(f.editor()->toPlainText(), QStringLiteral("old words"));
        return;
    }
    // last() is used because the prompt and that question may come first in the log. The editor
    // keeps the encrypted text.
    QCOMPARE(f.dialogs.texts().last(), refusal);
    QCOMPARE(f.editor()->toPlainText(), encrypted);
}

QTEST_MAIN(CryptCommandsTest)
#include "CryptCommandsTest.moc"
