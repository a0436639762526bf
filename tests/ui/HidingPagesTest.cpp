// SPDX-License-Identifier: GPL-3.0-or-later
// The Hide and Extract pages on the real window.

#include "CarrierEmbedder.h"
#include "CarrierMarker.h"
#include "PrivateDesktopSession.h"
#include "ProgramCipher.h"
#include "ScanProgressBar.h"
#include "SettingsKeys.h"
#include "Twofish.h"
#include "WindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace velloquin;
using velloquin::test::PrivateDesktopSession;
using velloquin::test::readBytes;
using velloquin::test::WindowFixture;
using velloquin::test::writeBytes;

namespace {

// The status texts the running job sends to the left status pane, in order,
// however quickly the next one follows: each is shown, then taken down.
class StepRecorder : public QObject {
public:
    // The recorder hooks into the pane through an event filter, and the destructor removes it so
    // the label never calls a destroyed filter. Copying is deleted because two copies would both
    // install and remove the same filter.
    explicit StepRecorder(QLabel* pane) : m_pane(pane) { pane->installEventFilter(this); }
    ~StepRecorder() override { m_pane->removeEventFilter(this); }
    StepRecorder(const StepRecorder&) = delete;
    StepRecorder& operator=(const StepRecorder&) = delete;

    QStringList texts() const { return m_texts; }

    // Queued slot calls reach the label as QEvent::MetaCall events, for example setText posted
    // from the job. The filter delivers each one at once through the label's own event() and
    // records the text it produced, so a step replaced right away is still captured. Returning
    // true stops the same event from being delivered a second time. The cast is needed because
    // event() is public on QObject but protected on QLabel.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_pane || event->type() != QEvent::MetaCall) {
            return false;
        }
        static_cast<QObject*>(m_pane)->event(event);
        m_texts << m_pane->text();
        return true;
    }

private:
    QLabel* m_pane;
    QStringList m_texts;
};

// The prompt expected when extraction finds no message and no stored protected password opens one;
// kAskOwnPassword is the prompt expected after the stored protected password has also failed.
const QString kAskProtected =
    QStringLiteral("No message found. If it was hidden in the protected format, enter its password:");
const QString kAskOwnPassword = QStringLiteral(
    "No message found with your protected password. If it was hidden with another, enter its own password:");

} // namespace

// Drives the Hide page (index 2) and the Extract page (index 3) of a real window with mouse clicks
// and canned dialog answers, then checks output bytes, status texts and recorded dialogs.
class HidingPagesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hidesTheEditorsTextAndFindsItAgain();
    void hidesAnEmbedFileByteForByte();
    void eachRunNamesItsOwnSteps();
    void refusals_data();
    void refusals();
    void cancelledScanWritesNothing();
    void noEncryptionPasswordIsRefused();
    void bothAnEmbedFileAndTextAskWhichToHide_data();
    void bothAnEmbedFileAndTextAskWhichToHide();
    void pathsAreTrimmed();
    void chooseButtons_data();
    void chooseButtons();
    void aMessageOfTheOtherFormatIsRefused_data();
    void aMessageOfTheOtherFormatIsRefused();
    void aWeakSpecialPasswordHidesAProtectedMessageOnlyWhenTheUserSaysSo();
    void extractionAsksForTheMessagesOwnPassword();
    void theSpecialPasswordMayBeTheProtectedOneWhenExtracting();
    void extractionWritesToAPipeOrADeviceOnlyWhatVerified_data();
    void extractionWritesToAPipeOrADeviceOnlyWhatVerified();

private:
    // hideInWindow, below, changes the encryption format setting before each use and uses its own
    // fixed special password.
    void waitForJob();
    void fillHidePage(const QString& special);
    void fillExtractPage(const QString& carrier, const QString& special);
    // Hides `text` with the stored secrets, in `format`, from carrier to output.
    void hideInWindow(const QString& format, const QString& carrier, const QString& output, const QString& text);
    QStringList workFiles() const;

    // Built before m_fixture and destroyed after it, as in the other window tests.
    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
    std::unique_ptr<WindowFixture> m_fixture;
};

// Both passwords are stored before start(), so the window starts with them. The 5000-byte carrier
// of 'c' is written after start() and is shared by most tests; its length appears again in the
// progress total checked later.
void HidingPagesTest::init() {
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->setSetting(settings::kEncryptionPassword, QStringLiteral("hiding pw"));
    m_fixture->setSetting(settings::kDecryptionPassword, QStringLiteral("hiding pw"));
    m_fixture->start();
    writeBytes(m_fixture->workPath(QStringLiteral("carrier.png")), QByteArray(5000, 'c'));
}

void HidingPagesTest::cleanup() {
    m_fixture.reset();
}

// Files only, hidden ones included, sorted by name. Tests compare this list to show that a refused
// or cancelled job left no output or leftover file in the work folder.
QStringList HidingPagesTest::workFiles() const {
    return QDir(m_fixture->workPath(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The Cancel button is expected to stay visible while a job runs, so the test polls for up to 60 s
// until it is hidden. qWait(0) then handles events still queued from the job's end, such as status
// and dialogs, before any assertion runs.
void HidingPagesTest::waitForJob() {
    QTRY_VERIFY_WITH_TIMEOUT(!m_fixture->find(QStringLiteral("btnCancelJob"))->isVisible(), 60000);
    QTest::qWait(0);
}

// Switches to the Hide page and fills in the shared carrier, the fixed output hidden.png and the
// given special password; callers overwrite single fields afterwards as needed.
void HidingPagesTest::fillHidePage(const QString& special) {
    WindowFixture& f = *m_fixture;
    f.pages()->setCurrentIndex(2);
    f.field(QStringLiteral("txtIP1hide"))->setText(f.workPath(QStringLiteral("carrier.png")));
    f.field(QStringLiteral("txtOP1hide"))->setText(f.workPath(QStringLiteral("hidden.png")));
    f.field(QStringLiteral("txtSpecialPass"))->setText(special);
}

// Fills in the Extract page; the output is always message.txt in the work folder unless a caller
// overwrites txtOPextract.
void HidingPagesTest::fillExtractPage(const QString& carrier, const QString& special) {
    WindowFixture& f = *m_fixture;
    f.pages()->setCurrentIndex(3);
    f.field(QStringLiteral("txtIPextract"))->setText(carrier);
    f.field(QStringLiteral("txtOPextract"))->setText(f.workPath(QStringLiteral("message.txt")));
    f.field(QStringLiteral("txtSPext"))->setText(special);
}

// Hides editor text, then extracts it again from the output. The output's expected bytes are
// rebuilt independently, and it must match them exactly.
void HidingPagesTest::hidesTheEditorsTextAndFindsItAgain() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("Meet at noon\n\nBring the key"));
    fillHidePage(QStringLiteral("open sesame!"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.status(), QStringLiteral("Processing complete..."));
    QCOMPARE(f.dialogs.beeps, 1);

    // Expected layout: the carrier bytes unchanged, then the marker made from the program name,
    // the stored password and the special password, then each editor line encrypted and ended with
    // CRLF, the empty middle line included. The marker is built before prepareProgramCipher sets
    // up the same cipher object for the lines.
    TTwofish cipher;
    QByteArray expected(5000, 'c');
    expected += QByteArray::fromStdString(CarrierMarker(cipher, "Velloquin", "hiding pw", "open sesame!"));
    prepareProgramCipher(cipher, "Velloquin", "hiding pw");
    QStringList encrypted;
    for (const char* line : {"Meet at noon", "", "Bring the key"}) {
        const std::string encryptedLine = cipher.EncryptString(line);
        expected += QByteArray::fromStdString(encryptedLine) + "\r\n";
        encrypted << QString::fromStdString(encryptedLine);
    }
    QCOMPARE(readBytes(f.workPath(QStringLiteral("hidden.png"))), expected);
    // The editor shows its text encrypted, as the line pass does.
    QCOMPARE(f.editor()->toPlainText(), encrypted.join(u'\n'));

    // The draft is typed rather than set, so it is an undoable edit; the final undo must bring
    // back exactly "draft" after extraction has replaced it.
    f.editor()->selectAll();
    QTest::keyClicks(f.editor(), QStringLiteral("draft"));
    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("open sesame!"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    // The file gets CRLF line ends while the editor shows LF.
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.txt"))), QByteArray("Meet at noon\r\n\r\nBring the key"));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("Meet at noon\n\nBring the key"));
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
    auto* bar = f.find<velloquin::ui::TScanProgressBar>(QStringLiteral("progressbar1"));
    // Expected total: 5000 + 22 + 3 * 2 + 22 * 2 = 5072. Once the job is done the position must
    // equal the total.
    QCOMPARE(bar->total(), std::uint64_t{5000} + 22 + 3 * 2 + 22 * 2);
    QCOMPARE(bar->position(), bar->total());
    QVERIFY(f.dialogs.texts().isEmpty());
    // One undo brings back what the editor held before.
    f.editor()->undo();
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("draft"));
}

// An embed file is hidden as raw bytes: NUL, lone CR, lone LF, CRLF and 0xff, 9 bytes plus 3000 of
// 0x07, 3009 in all, which is the count the status must report. The editor text must be the same
// before and after both jobs.
void HidingPagesTest::hidesAnEmbedFileByteForByte() {
    WindowFixture& f = *m_fixture;
    // The explicit length keeps the leading NUL and the bytes after it.
    QByteArray binary("\x00\x01\r\n\r\x02\n\xff", 9);
    binary += QByteArray(3000, '\x07');
    writeBytes(f.workPath(QStringLiteral("embed.bin")), binary);
    f.editor()->setPlainText(QStringLiteral(" \n x \n"));
    fillHidePage(QStringLiteral("0123456789"));
    f.field(QStringLiteral("txtEmbedFile"))->setText(f.workPath(QStringLiteral("embed.bin")));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral(" \n x \n"));

    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("0123456789"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.txt"))), binary);
    QCOMPARE(f.status(), QStringLiteral("3009 bytes written to message.txt (compatible format, cannot be verified); "
                                        "it holds binary data, so it is not shown..."));
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral(" \n x \n"));
}

// The first recorder sits in a block so its filter is removed before the second one is installed;
// each run must list only its own steps, four for hiding and one for extracting.
void HidingPagesTest::eachRunNamesItsOwnSteps() {
    WindowFixture& f = *m_fixture;
    auto* pane = f.find<QLabel>(QStringLiteral("StatusPane1"));
    f.editor()->setPlainText(QStringLiteral("Meet at noon"));
    fillHidePage(QStringLiteral("open sesame!"));
    {
        // Installed before the click, so the first queued status text is already caught.
        const StepRecorder recorder(pane);
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
        waitForJob();
        QCOMPARE(recorder.texts(),
                 (QStringList{QStringLiteral("Original file copied...Appending new data"),
                              QStringLiteral("Richedit saved to file..."), QStringLiteral("Reading refile..."),
                              QStringLiteral("Closing refile...")}));
    }
    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("open sesame!"));
    const StepRecorder recorder(pane);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(recorder.texts(), QStringList{QStringLiteral("Extracting encrypted message...")});
    QCOMPARE(f.status(), QStringLiteral("Decryption complete (compatible format, cannot be verified)..."));
}

// Rows give the page index, the special password, the carrier name, the expected dialog texts (%1
// stands for the work folder) and the expected number of beeps. Nine characters are refused, since
// the minimum is ten. Ten spaces pass that length check, so that row goes on to the missing text
// and embed file.
void HidingPagesTest::refusals_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("special");
    QTest::addColumn<QString>("carrier");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("beeps");
    const QString shortSpecial =
        QStringLiteral("Sorry, the length of the Special Password needs to be at least 10 characters.");
    QTest::newRow("hide, special of 9") << 2 << "123456789"
                                        << "carrier.png" << QStringList{shortSpecial} << 1;
    QTest::newRow("hide, no text and no embed file")
        << 2 << "          "
        << "carrier.png" << QStringList{QStringLiteral("Input (embed) file does not exist.")} << 1;
    QTest::newRow("extract, special of 9") << 3 << "123456789"
                                           << "carrier.png" << QStringList{shortSpecial} << 1;
    QTest::newRow("extract, carrier missing")
        << 3 << "0123456789"
        << "missing.png" << QStringList{QStringLiteral("Input file not found:%1/missing.png")} << 0;
    // A protected message could still be there, under a password that is not stored: it is asked for.
    QTest::newRow("extract, no message")
        << 3 << "0123456789"
        << "carrier.png"
        << QStringList{kAskProtected, QStringLiteral("No hidden message found in %1/carrier.png with this special "
                                                     "password.")}
        << 0;
}

// message.txt is filled with "previous" first, so each refusal is shown to leave an existing
// output untouched. On the Hide page the carrier field is set again because fillHidePage always
// puts carrier.png there.
void HidingPagesTest::refusals() {
    QFETCH(int, page);
    QFETCH(QString, special);
    QFETCH(QString, carrier);
    QFETCH(QStringList, messages);
    QFETCH(int, beeps);
    WindowFixture& f = *m_fixture;
    writeBytes(f.workPath(QStringLiteral("message.txt")), "previous");
    const QString carrierPath = f.workPath(carrier);
    if (page == 2) {
        fillHidePage(special);
        f.field(QStringLiteral("txtIP1hide"))->setText(carrierPath);
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    } else {
        fillExtractPage(carrierPath, special);
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    }
    waitForJob();
    for (QString& message : messages) {
        // arg() is applied only to texts holding %1, because QString::arg on a string without a
        // placeholder warns at run time.
        message = message.contains("%1") ? message.arg(f.workPath(QString())) : message;
    }
    QCOMPARE(f.dialogs.texts(), messages);
    QCOMPARE(f.dialogs.beeps, beeps);
    // Exactly the two files written before the click remain, so a refused job must not create
    // hidden.png or any temporary file.
    QCOMPARE(workFiles(), (QStringList{QStringLiteral("carrier.png"), QStringLiteral("message.txt")}));
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.txt"))), QByteArray("previous"));
}

// A 1 GiB carrier, sized with resize() and not written byte by byte, makes the scan run long
// enough to be cancelled. While it runs, both job buttons must be disabled; after Cancel nothing
// may be written and the buttons must work again.
void HidingPagesTest::cancelledScanWritesNothing() {
    WindowFixture& f = *m_fixture;
    {
        QFile big(f.workPath(QStringLiteral("big.png")));
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(1024LL * 1024 * 1024));
    }
    fillExtractPage(f.workPath(QStringLiteral("big.png")), QStringLiteral("0123456789"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    QVERIFY(!f.find<QPushButton>(QStringLiteral("btnExtractFile"))->isEnabled());
    QVERIFY(!f.find<QPushButton>(QStringLiteral("btnEncrypt"))->isEnabled());
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnCancelJob")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.status(), QStringLiteral("Cancelled: nothing was written..."));
    QCOMPARE(workFiles(), (QStringList{QStringLiteral("big.png"), QStringLiteral("carrier.png")}));
    QVERIFY(f.find<QPushButton>(QStringLiteral("btnExtractFile"))->isEnabled());
}

// Assigning a new fixture destroys the one init built, and this one stores no passwords.
void HidingPagesTest::noEncryptionPasswordIsRefused() {
    // The fixture of this test stores none: "n/a" is no password.
    m_fixture = std::make_unique<WindowFixture>();
    m_fixture->start();
    WindowFixture& f = *m_fixture;
    writeBytes(f.workPath(QStringLiteral("carrier.png")), QByteArray(5000, 'c'));
    f.editor()->setPlainText(QStringLiteral("a secret"));
    fillHidePage(QStringLiteral("0123456789"));
    // The hide click is refused at once and starts no job, so the extraction can be started
    // straight after it, with no wait in between.
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    fillExtractPage(f.workPath(QStringLiteral("carrier.png")), QStringLiteral("0123456789"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    // Extraction needs no stored password: with none, it asks for a protected one.
    const QString refusal =
        QStringLiteral("Encryption password not valid.  Please enter one using File->Preferences menu.");
    // The dialogs are expected in this order: the hide refusal, then the extraction's request for
    // a protected password, then its not-found message.
    QCOMPARE(f.dialogs.texts(),
             (QStringList{refusal, kAskProtected,
                          QStringLiteral("No hidden message found in %1/carrier.png with this special password.")
                              .arg(f.workPath(QString()))}));
    QCOMPARE(workFiles(), QStringList{QStringLiteral("carrier.png")});
    QCOMPARE(f.editor()->toPlainText(), QStringLiteral("a secret"));
}

// Each row gives the button index to answer with, and the bytes expected back from a second
// extraction.
void HidingPagesTest::bothAnEmbedFileAndTextAskWhichToHide_data() {
    QTest::addColumn<int>("choice");        // -1: Cancel
    QTest::addColumn<QByteArray>("hidden"); // empty: nothing written
    QTest::newRow("the text") << 0 << QByteArray("typed text");
    QTest::newRow("the file") << 1 << QByteArray("file text");
    QTest::newRow("cancel") << -1 << QByteArray();
}

// The choice answer is queued before the click, and nullopt stands for pressing Cancel. For
// Cancel, the test checks that no output file exists, the editor is unchanged and the status is
// the same as before the click, and then it returns early.
void HidingPagesTest::bothAnEmbedFileAndTextAskWhichToHide() {
    QFETCH(int, choice);
    QFETCH(QByteArray, hidden);
    WindowFixture& f = *m_fixture;
    writeBytes(f.workPath(QStringLiteral("embed.txt")), "file text");
    f.editor()->setPlainText(QStringLiteral("typed text"));
    fillHidePage(QStringLiteral("0123456789"));
    f.field(QStringLiteral("txtEmbedFile"))->setText(f.workPath(QStringLiteral("embed.txt")));
    f.dialogs.choiceAnswers.push_back(choice < 0 ? std::nullopt : std::optional<int>(choice));
    const QString statusBefore = f.status();
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Hide the text in the editor, or the file embed.txt?")});
    QCOMPARE(f.dialogs.boxes.front().title, QStringLiteral("Hide the &text|Hide the &file"));
    if (hidden.isEmpty()) {
        QVERIFY(!QFile::exists(f.workPath(QStringLiteral("hidden.png"))));
        QCOMPARE(f.editor()->toPlainText(), QStringLiteral("typed text"));
        // Nothing runs, and the status pane does not say that something does.
        QCOMPARE(f.status(), statusBefore);
        return;
    }
    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("0123456789"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.txt"))), hidden);
}

// Leading and trailing spaces and a tab in both path fields must be trimmed: the job succeeds
// silently, and the work folder holds only the three exact names, with no padded duplicates.
void HidingPagesTest::pathsAreTrimmed() {
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("typed text"));
    fillHidePage(QStringLiteral("0123456789"));
    f.field(QStringLiteral("txtIP1hide"))
        ->setText(QStringLiteral("  ") + f.workPath(QStringLiteral("carrier.png")) + QStringLiteral(" \t"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("0123456789"));
    f.field(QStringLiteral("txtOPextract"))
        ->setText(QStringLiteral(" ") + f.workPath(QStringLiteral("message.txt")) + QStringLiteral("  "));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList());
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.txt"))), QByteArray("typed text"));
    QCOMPARE(workFiles(),
             (QStringList{QStringLiteral("carrier.png"), QStringLiteral("hidden.png"), QStringLiteral("message.txt")}));
}

// Rows give a chooser button, the field it fills, the dialog title, whether an already-exists
// warning follows and how many filter resets are expected. The chosen file always exists, so only
// the two output choosers warn, and only the embed chooser resets its filter.
void HidingPagesTest::chooseButtons_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("warns");
    QTest::addColumn<int>("filterResets");
    QTest::newRow("carrier") << "btnChooseHC"
                             << "txtIP1hide"
                             << "Select Input (carrier) File" << false << 0;
    QTest::newRow("embed") << "btnSelectEmbed"
                           << "txtEmbedFile"
                           << "Select Input (embed) File" << false << 1;
    QTest::newRow("hidden output") << "btnChooseHCO"
                                   << "txtOP1hide"
                                   << "Select Output File" << true << 0;
    QTest::newRow("extract carrier") << "btnIPextract"
                                     << "txtIPextract"
                                     << "Select Input File" << false << 0;
    QTest::newRow("extract output") << "btnOPextract"
                                    << "txtOPextract"
                                    << "Select Output File" << true << 0;
}

// The page is picked from the field name: fields containing "extract" live on page 3, the others
// on page 2. The queued file answer is the existing carrier path.
void HidingPagesTest::chooseButtons() {
    QFETCH(QString, button);
    QFETCH(QString, field);
    QFETCH(QString, title);
    QFETCH(bool, warns);
    QFETCH(int, filterResets);
    WindowFixture& f = *m_fixture;
    f.pages()->setCurrentIndex(field.contains(QStringLiteral("extract")) ? 3 : 2);
    const QString existing = f.workPath(QStringLiteral("carrier.png"));
    f.dialogs.fileAnswers.push_back(existing);
    QTest::mouseClick(f.find<QPushButton>(button), Qt::LeftButton);
    QCOMPARE(f.dialogs.boxes.front().title, title);
    QCOMPARE(f.field(field)->text(), existing);
    QCOMPARE(f.dialogs.texts(),
             warns ? QStringList{QStringLiteral("Warning: this file already exists.")} : QStringList());
    QCOMPARE(f.dialogs.beeps, 0);
    QCOMPARE(f.dialogs.filterResets, filterResets);
}

// Stores the format setting before each call, so consecutive calls can hide in different formats
// with the same special password.
void HidingPagesTest::hideInWindow(const QString& format, const QString& carrier, const QString& output,
                                   const QString& text) {
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kEncryptionFormat, format);
    f.editor()->setPlainText(text);
    fillHidePage(QStringLiteral("Orchid tundra 47 velvet"));
    f.field(QStringLiteral("txtIP1hide"))->setText(f.workPath(carrier));
    f.field(QStringLiteral("txtOP1hide"))->setText(f.workPath(output));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
}

void HidingPagesTest::aMessageOfTheOtherFormatIsRefused_data() {
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer");
    QTest::newRow("compatible, then protected") << "Compatible"
                                                << "Protected";
    QTest::newRow("protected, then compatible") << "Protected"
                                                << "Compatible";
}

// Extraction finds the older message first, so hiding over it is refused
// whenever the other format's passwords are stored.
void HidingPagesTest::aMessageOfTheOtherFormatIsRefused() {
    // The protected password is stored, so the passwords of both formats are present for every
    // row.
    QFETCH(QString, older);
    QFETCH(QString, newer);
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kProtectedPassword, QStringLiteral("Tundra sextant 58"));
    hideInWindow(older, QStringLiteral("carrier.png"), QStringLiteral("once.png"), QStringLiteral("older"));
    QCOMPARE(f.dialogs.texts(), QStringList());
    QVERIFY(QFile::exists(f.workPath(QStringLiteral("once.png"))));
    // The second hide reads once.png as its carrier under the same special password, and must be
    // refused without creating twice.png.
    hideInWindow(newer, QStringLiteral("once.png"), QStringLiteral("twice.png"), QStringLiteral("newer"));
    QCOMPARE(f.dialogs.texts(),
             QStringList{QStringLiteral("This carrier already holds a message hidden with this special password.")});
    QVERIFY(!QFile::exists(f.workPath(QStringLiteral("twice.png"))));
}

// A guess at the special password is tested against every carrier with one
// derivation: a weak one (here the program's name and a year) hides a
// protected message only after Yes to a question whose default is No. A
// compatible message's marker is no such test, so it is not asked about.
void HidingPagesTest::aWeakSpecialPasswordHidesAProtectedMessageOnlyWhenTheUserSaysSo() {
    // The loop answers No first and then Yes; the dialogs are cleared each round, so each round
    // must show exactly one box, defaulting to No, and hidden.png may exist only after Yes.
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kProtectedPassword, QStringLiteral("Tundra sextant 58"));
    f.setSetting(settings::kEncryptionFormat, QStringLiteral("Protected"));
    f.editor()->setPlainText(QStringLiteral("the message"));
    fillHidePage(QStringLiteral("Velloquin2025"));
    for (const bool yes : {false, true}) {
        f.dialogs.clear();
        f.dialogs.confirmAnswers.push_back(yes);
        QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
        waitForJob();
        QCOMPARE(f.dialogs.boxes.size(), std::size_t{1});
        QVERIFY(f.dialogs.boxes.front().text.startsWith(QStringLiteral("The Special Password is easy to guess")));
        QCOMPARE(f.dialogs.boxes.front().defaultButton, QStringLiteral("No"));
        QCOMPARE(QFile::exists(f.workPath(QStringLiteral("hidden.png"))), yes);
        if (!yes) {
            QCOMPARE(f.status(), QStringLiteral("Nothing was hidden..."));
        }
    }

    // Now switched to the compatible format and a fresh output name, so the file check shows that
    // this run went ahead with no guessability question.
    f.setSetting(settings::kEncryptionFormat, QStringLiteral("Compatible"));
    f.dialogs.clear();
    f.field(QStringLiteral("txtOP1hide"))->setText(f.workPath(QStringLiteral("compatible.png")));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    QVERIFY(!f.dialogs.texts().join(u' ').contains(QStringLiteral("easy to guess")));
    QVERIFY(QFile::exists(f.workPath(QStringLiteral("compatible.png"))));
}

// The stored protected password finds and opens a protected message; one
// hidden with a protected password of its own is found once the page has
// asked for it, as the File page asks for a file's own password.
void HidingPagesTest::extractionAsksForTheMessagesOwnPassword() {
    // The message is hidden directly with TCarrierEmbedder, in the protected format with its own
    // password. Its special password "open sesame!" and own password "its own pw 123" are the ones
    // the extraction below supplies. The payload is 3 + 8 = 11 bytes, the count the final status
    // must report.
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kProtectedPassword, QStringLiteral("Tundra sextant 58"));
    const QByteArray binary("\x00\x01\x02 its own", 11);
    TCarrierEmbedder embedder;
    embedder.Format = TEncryptionFormat::Protected;
    embedder.HideText(QFile::encodeName(f.workPath(QStringLiteral("carrier.png"))).toStdString(), binary.toStdString(),
                      QFile::encodeName(f.workPath(QStringLiteral("hidden.png"))).toStdString(),
                      {{}, {}, "open sesame!", "its own pw 123"});
    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("open sesame!"));

    f.dialogs.inputAnswers.push_back(QStringLiteral("not its pw 456"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    // It waits twice so that a job following the password prompt is also finished before checking,
    // rather than checking in the gap between the two.
    waitForJob();
    waitForJob();
    // A wrong own password gives the prompt and then a not-found message, and no message.txt.
    QCOMPARE(f.dialogs.texts().size(), 2);
    QCOMPARE(f.dialogs.texts().at(0), kAskOwnPassword);
    QVERIFY(f.dialogs.texts().at(1).startsWith(QStringLiteral("No hidden message found in ")));
    QVERIFY(!QFile::exists(f.workPath(QStringLiteral("message.txt"))));
    f.dialogs.clear();

    f.dialogs.inputAnswers.push_back(QStringLiteral("its own pw 123"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList{kAskOwnPassword});
    QCOMPARE(f.dialogs.boxes.front().title, QStringLiteral("Protected Password"));
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.txt"))), binary);
    QCOMPARE(f.status(), QStringLiteral("11 bytes written to message.txt (protected format, verified); it holds "
                                        "binary data, so it is not shown..."));
}

// The refusal of a special password equal to the protected one is for a new
// message: an existing one is extracted whatever its special password.
void HidingPagesTest::theSpecialPasswordMayBeTheProtectedOneWhenExtracting() {
    // The first hide uses a special password equal to what will later be the protected password,
    // stored only afterwards, so it is accepted; after storing, the same special must be refused
    // for a new message.
    WindowFixture& f = *m_fixture;
    f.editor()->setPlainText(QStringLiteral("hidden before"));
    fillHidePage(QStringLiteral("Tundra sextant 58"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    f.setSetting(settings::kProtectedPassword, QStringLiteral("Tundra sextant 58"));

    f.dialogs.clear();
    fillHidePage(QStringLiteral("Tundra sextant 58"));
    f.field(QStringLiteral("txtOP1hide"))->setText(f.workPath(QStringLiteral("refused.png")));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnEncrypt")), Qt::LeftButton);
    waitForJob();
    QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("The Special Password must differ from the protected "
                                                           "password, since the marker it makes lets a guess at it "
                                                           "be tested quickly.")});

    f.dialogs.clear();
    // A protected password exists: the compatible message is read once the user agrees.
    f.dialogs.confirmAnswers.push_back(true);
    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("Tundra sextant 58"));
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    waitForJob();
    // On failure, VERIFY2 prints every dialog text and the status.
    QVERIFY2(f.dialogs.texts().size() == 1, qPrintable(f.dialogs.texts().join(u'|') + u'|' + f.status()));
    QVERIFY(f.dialogs.texts().front().startsWith(QStringLiteral("The hidden message is in the compatible format")));
    QCOMPARE(readBytes(f.workPath(QStringLiteral("message.txt"))), QByteArray("hidden before"));
}

// A "fifo" row makes a named pipe in the work folder, a "damaged" row flips a bit in the hidden
// file, and "/dev/null" is a character device used as it stands.
void HidingPagesTest::extractionWritesToAPipeOrADeviceOnlyWhatVerified_data() {
    QTest::addColumn<QString>("output"); // "fifo": a named pipe in the work folder
    QTest::addColumn<bool>("damaged");
    QTest::newRow("regular file") << "message.txt" << false;
    QTest::newRow("pipe") << "fifo" << false;
    QTest::newRow("pipe, damaged message") << "fifo" << true;
    QTest::newRow("character device") << "/dev/null" << false;
}

// A pipe or a device gets the message only once all of it has verified, and
// is never read back; nothing of the message is put on the disk on the way.
void HidingPagesTest::extractionWritesToAPipeOrADeviceOnlyWhatVerified() {
    // The message is hidden in the protected format. For the damaged row the lowest bit of the
    // third-to-last byte is flipped, so verification must fail with the wrong-password message.
    QFETCH(QString, output);
    QFETCH(bool, damaged);
    WindowFixture& f = *m_fixture;
    f.setSetting(settings::kProtectedPassword, QStringLiteral("Tundra sextant 58"));
    hideInWindow(QStringLiteral("Protected"), QStringLiteral("carrier.png"), QStringLiteral("hidden.png"),
                 QStringLiteral("to a pipe"));
    if (damaged) {
        QByteArray hidden = readBytes(f.workPath(QStringLiteral("hidden.png")));
        hidden[hidden.size() - 3] = static_cast<char>(hidden[hidden.size() - 3] ^ 1);
        writeBytes(f.workPath(QStringLiteral("hidden.png")), hidden);
    }
    QString outputPath = output.startsWith(u'/') ? output : f.workPath(output);
    int reader = -1;
    // The reader end is opened non-blocking before extraction. The open returns without a writer,
    // and the window's later open for writing finds a reader waiting and does not block.
    if (output == QStringLiteral("fifo")) {
        QCOMPARE(::mkfifo(QFile::encodeName(outputPath).constData(), 0600), 0);
        reader = ::open(QFile::encodeName(outputPath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(reader >= 0);
    }
    // A temporary folder of this test's own, where any spooled output would show.
    QTemporaryDir temporaryFolder;
    QVERIFY(temporaryFolder.isValid());
    const QByteArray temporaryBefore = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporaryFolder.path()));
    f.dialogs.clear();
    f.editor()->clear();
    fillExtractPage(f.workPath(QStringLiteral("hidden.png")), QStringLiteral("Orchid tundra 47 velvet"));
    f.field(QStringLiteral("txtOPextract"))->setText(outputPath);
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("btnExtractFile")), Qt::LeftButton);
    waitForJob();
    qputenv("TMPDIR", temporaryBefore);
    QCOMPARE(QDir(temporaryFolder.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    if (damaged) {
        QCOMPARE(f.dialogs.texts(), QStringList{QStringLiteral("Wrong password, or the file was changed.")});
    } else {
        QCOMPARE(f.dialogs.texts(), QStringList());
        QVERIFY(f.status().contains(QStringLiteral("(protected format, verified)")));
    }
    // One non-blocking read of up to 64 bytes. A negative result counts as nothing received, so a
    // damaged message must leave the pipe empty, while a verified one must deliver exactly "to a
    // pipe".
    if (reader >= 0) {
        QByteArray received(64, '\0');
        const ssize_t got = ::read(reader, received.data(), static_cast<std::size_t>(received.size()));
        ::close(reader);
        QCOMPARE(received.left(static_cast<qsizetype>(std::max<ssize_t>(got, 0))),
                 damaged ? QByteArray() : QByteArray("to a pipe"));
    } else if (output == QStringLiteral("message.txt")) {
        QCOMPARE(readBytes(outputPath), QByteArray("to a pipe"));
        QCOMPARE(f.editor()->toPlainText(), QStringLiteral("to a pipe"));
    }
}

// As in the other test, QTEST_MAIN provides main() and the .moc include handles the Q_OBJECT class
// in this file.
QTEST_MAIN(HidingPagesTest)
#include "HidingPagesTest.moc"
