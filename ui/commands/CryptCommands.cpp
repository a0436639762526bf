// SPDX-License-Identifier: GPL-3.0-or-later
#include "CryptCommands.h"

#include "CommandGuard.h"
#include "DialogService.h"
#include "EditorPass.h"
#include "FilePage.h"
#include "InputFile.h"
#include "PageForm.h"
#include "ProgramCipher.h"
#include "ProtectedFile.h"
#include "ProtectedText.h"
#include "ReplaceQuestion.h"
#include "SecretText.h"
#include "SettingsAccess.h"
#include "SettingsKeys.h"
#include "TextEditor.h"
#include "WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>

namespace velloquin::ui {

namespace {

// Wipes the component however the pass ends.
class BurnOnExit {
public:
    explicit BurnOnExit(TTwofish& cipher) : m_cipher(cipher) {}
    ~BurnOnExit() { m_cipher.Burn(); }
    BurnOnExit(const BurnOnExit&) = delete;
    BurnOnExit& operator=(const BurnOnExit&) = delete;

private:
    TTwofish& m_cipher;
};

// Whether the file begins like a protected file; read on the window's thread
// to know, before the job starts, whether the cipher key is needed.
bool startsWithProtectedMagic(const QString& path) {
    QFile file(path);
    // Only a regular file: a pipe could keep the window waiting.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        return false; // the job finds out what it is
    }
    const QByteArray start = file.read(protected_format::kMagic.size());
    return protected_format::startsWithMagic(
        {reinterpret_cast<const std::uint8_t*>(start.constData()), static_cast<std::size_t>(start.size())});
}

// Whether the editor holds a protected block: its first line that is not
// blank is the begin line. Only the text up to that line is converted, so a
// compatible pass pays no copy of the whole text for the question.
bool holdsProtectedText(const QString& lines) {
    const auto blank = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator;
    };
    qsizetype end = 0;
    while (end < lines.size() && blank(lines[end])) {
        ++end;
    }
    while (end < lines.size() && lines[end] != u'\n' && lines[end] != QChar::ParagraphSeparator) {
        ++end;
    }
    const QByteArray head = lines.left(end).replace(QChar::ParagraphSeparator, u'\n').toUtf8();
    return isProtectedText({head.constData(), static_cast<std::size_t>(head.size())});
}

// Progress is shown in thousandths, so files beyond the range of an int fit.
constexpr int kProgressSteps = 1000;

const QString kCompatibleDecrypted = QStringLiteral("Decryption complete (compatible format, cannot be verified)...");

// The status while a job waits for a cancelled one's work to return.
const QString kWaitingForTurn = QStringLiteral("Waiting for a cancelled job to end...");

} // namespace

TCryptCommands::TCryptCommands(const TWindowContext& context)
    : m_context(context), m_progressPanel(new QWidget), m_progressBar(new QProgressBar),
      m_cancelButton(new QPushButton(QStringLiteral("Cancel"))) {

    m_progressBar->setObjectName(QStringLiteral("jobProgress"));
    m_progressBar->setAccessibleName(QStringLiteral("File operation progress"));
    m_progressBar->setRange(0, kProgressSteps);
    m_progressBar->setMaximumWidth(200);
    m_cancelButton->setObjectName(QStringLiteral("btnCancelJob"));
    auto* layout = new QHBoxLayout(m_progressPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_progressBar);
    layout->addWidget(m_cancelButton);
    m_progressPanel->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, [this] {
        if (m_job) {
            m_job->cancel();
        }
    });
    m_progressTimer.setInterval(50);
    connect(&m_progressTimer, &QTimer::timeout, this, &TCryptCommands::showJobProgress);
}

bool TCryptCommands::onTextPage() const {
    return m_context.pages->currentIndex() == 0;
}

void TCryptCommands::mnuEncryptClick() {
    if (!checkEncryptionPassword()) {
        return;
    }
    if (onTextPage()) {
        EncryptText();
    } else {
        EncryptInputFile();
    }
}

void TCryptCommands::mnuDecryptClick() {
    if (onTextPage()) {
        DecryptText();
    } else {
        DecryptInputFile();
    }
}

void TCryptCommands::keyCipher(const QString& iv) {
    const SecretBuffer key = cipherKey();
    const SecretBuffer password = utf8Secret(iv);
    prepareProgramCipher(TF1, key.view(), password.view());
}

QString TCryptCommands::editorLines() const {
    // The document's own text, as typed: no copy with its line ends and
    // no-break spaces rewritten.
    return m_context.editor->document()->toRawText();
}

void TCryptCommands::replaceEditorText(const QString& text) {
    QTextCursor cursor(m_context.editor->document());
    // One edit block: the editor lays the text out once, at its end.
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.insertText(text);
    cursor.endEditBlock();
}

void TCryptCommands::EncryptText() {
    if (encryptionFormat(*m_context.settings) == TEncryptionFormat::Protected) {
        encryptTextProtected();
        return;
    }
    const BurnOnExit burn(TF1);
    keyCipher(readSetting(*m_context.settings, settings::kEncryptionPassword));
    const QString plain = editorLines();
    // One edit block: one undo takes the whole pass back.
    QTextCursor cursor(m_context.editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    try {
        encryptLines(TF1, plain, QChar::ParagraphSeparator,
                     [&cursor](const QString& chunk) { cursor.insertText(chunk); });
    } catch (...) {
        cursor.endEditBlock();
        m_context.editor->document()->undo();
        throw;
    }
    cursor.endEditBlock();
    TF1.Burn();
    m_context.statusPane->setText(QStringLiteral("Encryption complete..."));
}

void TCryptCommands::DecryptText() {
    const QString lines = editorLines();
    if (holdsProtectedText(lines)) {
        decryptTextProtected(lines);
        return;
    }
    if (!confirmCompatibleInput(QStringLiteral("The text"), QStringLiteral("a changed text")) ||
        !obtainUsableDecryptPassword()) {
        return;
    }
    const BurnOnExit burn(TF1);
    keyCipher(DecryptPassword);
    QString decrypted = decryptLines(TF1, lines, QChar::ParagraphSeparator);
    TF1.Burn();
    replaceEditorText(decrypted);
    settings::wipeSecret(decrypted);
    m_context.statusPane->setText(kCompatibleDecrypted);
}

void TCryptCommands::lockEditorForJob() {
    // Only for a job that starts: one at a time.
    if (!m_job) {
        m_context.editor->setReadOnly(true);
        m_editorLocked = true;
    }
}

bool TCryptCommands::checkFilePaths(QString& input, QString& output) {
    TFilePage* page = m_context.filePage;
    input = trimmedPath(page->inputField()->text());
    if (input.size() < 4) {
        m_context.dialogs->beep();
        m_context.dialogs->messageBox(m_context.window,
                                      QStringLiteral("Sorry, invalid file name found for Input file."));
        showPageOf(m_context.pages, page);
        page->inputField()->setFocus();
        return false;
    }
    output = trimmedPath(page->outputField()->text());
    if (output.size() < 5) {
        m_context.dialogs->beep();
        m_context.dialogs->messageBox(m_context.window,
                                      QStringLiteral("Sorry, invalid file name found for Output file:") + output);
        showPageOf(m_context.pages, page);
        page->outputField()->setFocus();
        return false;
    }
    return confirmReplacing(*m_context.dialogs, m_context.window, output);
}

void TCryptCommands::EncryptInputFile() {
    QString input;
    QString output;
    if (checkFilePaths(input, output)) {
        startFileJob(true, input, output, encryptionPassword());
    }
}

void TCryptCommands::DecryptInputFile() {
    QString input;
    QString output;
    if (!checkFilePaths(input, output)) {
        return;
    }
    if (startsWithProtectedMagic(input)) {
        if (std::optional<SecretBuffer> password = protectedDecryptPassword()) {
            startProtectedFileDecryption(input, output, std::make_shared<const SecretBuffer>(std::move(*password)),
                                         false, protected_format::kDefaultCostLimit);
        }
        return;
    }
    if (confirmCompatibleInput(QStringLiteral("The file %1").arg(QFileInfo(input).fileName())) &&
        obtainUsableDecryptPassword()) {
        startFileJob(false, input, output, DecryptPassword);
    }
}

void TCryptCommands::startFileJob(bool encrypt, const QString& input, const QString& output, const QString& password) {
    // Decryption comes here for compatible input only.
    const bool protectedFormat = encrypt && encryptionFormat(*m_context.settings) == TEncryptionFormat::Protected;
    // A protected file is locked by its password alone: no cipher key is asked for.
    auto key = std::make_shared<SecretBuffer>(protectedFormat ? SecretBuffer() : cipherKey());
    auto secret = std::make_shared<SecretBuffer>(utf8Secret(password));
    const std::string inputPath = localPath(input);
    const std::string outputPath = localPath(output);
    startJob(
        [=](const TBackgroundJob::Progress& progress) {
            if (encrypt && protectedFormat) {
                encryptProtectedFile(inputPath, outputPath, secret->view(), progress);
                return;
            }
            TTwofish cipher;
            const BurnOnExit burn(cipher);
            if (encrypt) {
                prepareProgramCipher(cipher, key->view(), secret->view());
                cipher.FileProgress = progress;
                cipher.EncryptFile(inputPath, outputPath);
                return;
            }
            InputFile file(inputPath);
            if (startsProtected(file)) {
                throw std::runtime_error("The input file changed while it was being opened; try again.");
            }
            prepareProgramCipher(cipher, key->view(), secret->view());
            cipher.FileProgress = progress;
            cipher.DecryptFile(file, outputPath);
        },
        QStringLiteral("Processing started..."),
        [this, encrypt] {
            m_context.statusPane->setText(encrypt ? QStringLiteral("Encryption complete...") : kCompatibleDecrypted);
        });
}

void TCryptCommands::startJob(TBackgroundJob::Work work, const QString& startText, std::function<void()> onSuccess,
                              std::function<void(std::uint64_t, std::uint64_t)> onProgress,
                              std::function<bool(const QString&)> onFailure) {
    if (m_job) {
        m_context.dialogs->messageBox(m_context.window,
                                      QStringLiteral("Another operation is still running: wait for it to end, or "
                                                     "cancel it, and try again."));
        return;
    }
    // A cancelled job's work that has not returned yet goes first.
    m_waitingForTurn = m_turns->unfinished() > 0;
    m_workStarted = std::make_shared<std::atomic<bool>>(false);
    m_job = std::make_unique<TBackgroundJob>(m_turns->inTurn(std::move(work), m_workStarted));
    m_onSuccess = std::move(onSuccess);
    m_onProgress = std::move(onProgress);
    m_onFailure = std::move(onFailure);
    connect(m_job.get(), &TBackgroundJob::finished, this, &TCryptCommands::jobFinished);
    // The start text follows once the turn has come.
    m_startText = startText;
    m_context.statusPane->setText(m_waitingForTurn ? kWaitingForTurn : startText);
    m_progressBar->setValue(0);
    m_progressPanel->show();
    m_progressTimer.start();
    m_job->start();
    emit fileJobRunningChanged(true);
}

void TCryptCommands::showJobProgress() {
    if (m_job && m_waitingForTurn && *m_workStarted) {
        m_waitingForTurn = false;
        m_context.statusPane->setText(m_startText);
    }
    if (!m_job || m_job->total() == 0) {
        return;
    }
    const double share = static_cast<double>(m_job->done()) / static_cast<double>(m_job->total());
    m_progressBar->setValue(static_cast<int>(share * kProgressSteps));
    if (m_onProgress) {
        m_onProgress(m_job->done(), m_job->total());
    }
}

void TCryptCommands::jobFinished(const QString& error, bool cancelled) {
    showJobProgress();
    // This runs inside the job's own signal: it goes once the signal is done.
    m_job.release()->deleteLater();
    m_progressTimer.stop();
    m_progressPanel->hide();
    m_waitingForTurn = false;
    const std::function<void()> onSuccess = std::move(m_onSuccess);
    const std::function<bool(const QString&)> onFailure = std::move(m_onFailure);
    m_onSuccess = nullptr;
    m_onProgress = nullptr;
    m_onFailure = nullptr;
    if (m_editorLocked) {
        m_editorLocked = false;
        m_context.editor->setReadOnly(false);
    }
    emit fileJobRunningChanged(false);
    if (cancelled) {
        m_context.statusPane->setText(QStringLiteral("Cancelled: nothing was written..."));
    } else if (!error.isEmpty()) {
        m_context.statusPane->clear();
        if (!onFailure || !onFailure(error)) {
            m_context.dialogs->errorBox(m_context.window, errorBoxText(error));
        }
    } else if (onSuccess) {
        runCommand(*m_context.dialogs, m_context.window, onSuccess);
    }
}

} // namespace velloquin::ui
