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
#include "SecretText.h"
#include "SecureWipe.h"
#include "SettingsAccess.h"
#include "SettingsErrors.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "TextEditor.h"
#include "TextEncoding.h"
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
#include <atomic>
#include <future>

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

// Turns every U+2029 (the editor's line end, E2 80 A9 in UTF-8) into CR LF,
// in place; returns the new size. One pass, no copy of the text.
std::size_t breakLinesWithCrLf(char* text, std::size_t size) {
    std::size_t out = 0;
    for (std::size_t in = 0; in < size;) {
        if (in + 2 < size && text[in] == '\xE2' && text[in + 1] == '\x80' && text[in + 2] == '\xA9') {
            text[out++] = '\r';
            text[out++] = '\n';
            in += 3;
        } else {
            text[out++] = text[in++];
        }
    }
    return out;
}

// Feeds the editor's text to `writer` as Save writes it, lines joined by CR
// LF in UTF-8, a piece at a time: a whole text may be far larger than any
// piece, and one large copy costs more than the encryption.
void writeAsSaved(const QString& text, ProtectedTextWriter& writer) {
    constexpr qsizetype kPieceLength = 32 * 1024;
    for (qsizetype at = 0; at < text.size();) {
        qsizetype length = std::min(kPieceLength, text.size() - at);
        // A surrogate pair stays in one piece, so each piece is valid UTF-16.
        if (at + length < text.size() && text[at + length - 1].isHighSurrogate()) {
            --length;
        }
        QByteArray piece = QStringView(text).mid(at, length).toUtf8();
        const WipeOnExit wipePiece(piece.data(), static_cast<std::size_t>(piece.size()));
        writer.write({piece.constData(), breakLinesWithCrLf(piece.data(), static_cast<std::size_t>(piece.size()))});
        at += length;
    }
}

// What a failed protected decryption found that the user can answer. Written
// by the job, read on the window's thread once the job has reported its end.
struct ProtectedFailure {
    std::atomic<bool> wrongPassword{false};
    std::optional<protected_format::Argon2Cost> costAboveLimit;
};

// Runs `decrypt`, noting in `failure` what the user can answer.
template <typename Decrypt> void noteFailure(ProtectedFailure& failure, const Decrypt& decrypt) {
    try {
        decrypt();
    } catch (const EVerificationFailed&) {
        failure.wrongPassword = true;
        throw;
    } catch (const ECostAboveLimit& error) {
        failure.costAboveLimit = error.cost();
        throw;
    }
}

// A cost as the question names it: memory in whole MiB, rounded up.
QString costText(const protected_format::Argon2Cost& cost) {
    const auto mebibytes = (static_cast<std::uint64_t>(cost.memoryKiB) + 1023) / 1024;
    return QStringLiteral("%1 MiB and %2 %3")
        .arg(mebibytes)
        .arg(cost.passes)
        .arg(cost.passes == 1 ? QStringLiteral("pass") : QStringLiteral("passes"));
}

// Progress is shown in thousandths, so files beyond the range of an int fit.
constexpr int kProgressSteps = 1000;

// What the status pane says once a decryption is done: the format read, and
// whether it could be verified.
const QString kProtectedDecrypted = QStringLiteral("Decryption complete (protected format, verified)...");
const QString kCompatibleDecrypted = QStringLiteral("Decryption complete (compatible format, cannot be verified)...");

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

QString TCryptCommands::encryptionPassword() const {
    return readSetting(*m_context.settings, encryptionFormat(*m_context.settings) == TEncryptionFormat::Protected
                                                ? settings::kProtectedPassword
                                                : settings::kEncryptionPassword);
}

bool TCryptCommands::checkEncryptionPassword() {
    if (encryptionFormat(*m_context.settings) == TEncryptionFormat::Protected) {
        const QString password = readSetting(*m_context.settings, settings::kProtectedPassword);
        if (isMissing(password) || password.size() < settings::kMinProtectedPasswordLength) {
            m_context.dialogs->messageBox(
                m_context.window, QStringLiteral("Protected password not valid.  The protected format has a "
                                                 "password of its own: please enter one using File->Preferences "
                                                 "menu."));
            return false;
        }
        return true;
    }
    const QString password = readSetting(*m_context.settings, settings::kEncryptionPassword);
    if (isMissing(password) || password.size() < 2) {
        m_context.dialogs->messageBox(m_context.window,
                                      QStringLiteral("Encryption password not valid.  Please enter one using "
                                                     "File->Preferences menu."));
        return false;
    }
    return true;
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

std::optional<SecretBuffer> TCryptCommands::protectedDecryptPassword() {
    QString password = readSetting(*m_context.settings, settings::kProtectedPassword);
    if (isMissing(password)) {
        password = m_context.dialogs
                       ->inputBox(m_context.window, QStringLiteral("Protected Password"),
                                  QStringLiteral("Enter password:"), true)
                       .value_or(QString());
    }
    if (password.isEmpty()) {
        m_context.dialogs->messageBox(m_context.window, QStringLiteral("Password not valid"));
        return std::nullopt;
    }
    SecretBuffer secret = utf8Secret(password);
    settings::wipeSecret(password);
    return secret;
}

std::optional<SecretBuffer> TCryptCommands::askInputPassword(const QString& what) {
    QString password =
        m_context.dialogs
            ->inputBox(m_context.window, QStringLiteral("Decryption Password"),
                       QStringLiteral("Your password does not open %1. Enter its own password:").arg(what), true)
            .value_or(QString());
    if (password.isEmpty()) {
        return std::nullopt;
    }
    SecretBuffer secret = utf8Secret(password);
    settings::wipeSecret(password);
    return secret;
}

bool TCryptCommands::acceptInputCost(const QString& what, const protected_format::Argon2Cost& cost) {
    // The engine's own refusal names the tool's option; the window asks in its own words.
    if (m_context.dialogs->confirmBox(m_context.window,
                                      QStringLiteral("%1 asks for %2 to derive its key, more than is paid without "
                                                     "asking. That cost is paid before anything can be verified, so "
                                                     "accept it only for an input you trust. Pay it?")
                                          .arg(what, costText(cost)))) {
        return true;
    }
    m_context.statusPane->setText(QStringLiteral("Nothing was decrypted..."));
    return false;
}

bool TCryptCommands::confirmCompatibleInput(const QString& what) {
    return encryptionFormat(*m_context.settings) != TEncryptionFormat::Protected ||
           m_context.dialogs->confirmBox(m_context.window,
                                         QStringLiteral("%1 is in the compatible format: a changed file or a wrong "
                                                        "password cannot be detected. Decrypt it anyway?")
                                             .arg(what));
}

bool TCryptCommands::obtainUsableDecryptPassword() {
    ObtainDecryptPassword();
    if (DecryptPassword.isEmpty()) {
        // Cancel at the prompt, or an empty "dp": the IV would come from nothing.
        m_context.dialogs->messageBox(m_context.window, QStringLiteral("Password not valid"));
        return false;
    }
    return true;
}

void TCryptCommands::ObtainDecryptPassword() {
    settings::wipeSecret(DecryptPassword);
    const QString stored = readSetting(*m_context.settings, settings::kDecryptionPassword);
    if (!isMissing(stored)) {
        DecryptPassword = stored;
        return;
    }
    DecryptPassword =
        m_context.dialogs
            ->inputBox(m_context.window, QStringLiteral("Decryption Password"), QStringLiteral("Enter password:"), true)
            .value_or(QString());
}

SecretBuffer TCryptCommands::cipherKey() {
    QString key;
    try {
        key = m_context.settings->CipherKey();
    } catch (const settings::ESettingsError&) {
        throw std::runtime_error("No secret store answered, so your cipher key cannot be read. Start the desktop's "
                                 "keyring, or enter the cipher key in File > Preferences for this session.");
    }
    SecretBuffer secret = utf8Secret(key);
    settings::wipeSecret(key);
    settings::wipeSecret(m_context.settings->SettingValue);
    return secret;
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
    if (!confirmCompatibleInput(QStringLiteral("The text")) || !obtainUsableDecryptPassword()) {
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

void TCryptCommands::encryptTextProtected() {
    const SecretBuffer password = utf8Secret(readSetting(*m_context.settings, settings::kProtectedPassword));
    // The key is waited for off the window's thread: its derivation may still be running.
    auto derivation = std::make_shared<std::future<PreparedKey>>(m_textKeys.take(password.view()));
    auto key = std::make_shared<std::optional<PreparedKey>>();
    lockEditorForJob();
    startJob([derivation, key](const TBackgroundJob::Progress&) { key->emplace(derivation->get()); },
             QStringLiteral("Deriving the key..."), [this, key] { writeArmour(std::move(**key)); });
}

void TCryptCommands::lockEditorForJob() {
    // Only for a job that starts: one at a time.
    if (!m_job) {
        m_context.editor->setReadOnly(true);
        m_editorLocked = true;
    }
}

void TCryptCommands::writeArmour(PreparedKey key) {
    QString text = editorLines();
    // One edit block: one undo takes the whole pass back. The armour goes into
    // the editor as it comes, so no copy of the whole result is ever made.
    QTextCursor cursor(m_context.editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    try {
        ProtectedTextWriter writer(
            std::move(key),
            [&cursor](std::string_view armour) {
                cursor.insertText(QString::fromLatin1(armour.data(), static_cast<qsizetype>(armour.size())));
            },
            "\n");
        writeAsSaved(text, writer);
        writer.finish();
    } catch (...) {
        settings::wipeSecret(text);
        cursor.endEditBlock();
        m_context.editor->document()->undo();
        throw;
    }
    settings::wipeSecret(text);
    cursor.endEditBlock();
    m_context.statusPane->setText(QStringLiteral("Encryption complete..."));
    prepareTextKey();
}

void TCryptCommands::prepareTextKey() {
    if (encryptionFormat(*m_context.settings) != TEncryptionFormat::Protected) {
        return;
    }
    const QString stored = readSetting(*m_context.settings, settings::kProtectedPassword);
    if (!isMissing(stored)) {
        m_textKeys.prepare(utf8Secret(stored).view());
    }
}

void TCryptCommands::decryptTextProtected(const QString& armoured) {
    std::optional<SecretBuffer> password = protectedDecryptPassword();
    if (!password) {
        return;
    }
    const QByteArray sealed = QString(armoured).replace(QChar::ParagraphSeparator, u'\n').toUtf8();
    startTextDecryption(
        std::make_shared<const std::string>(sealed.constData(), static_cast<std::size_t>(sealed.size())),
        std::make_shared<const SecretBuffer>(std::move(*password)), false, protected_format::kDefaultCostLimit);
}

void TCryptCommands::startTextDecryption(const std::shared_ptr<const std::string>& sealed,
                                         const std::shared_ptr<const SecretBuffer>& password, bool lastTry,
                                         const protected_format::Argon2Cost& costLimit) {
    auto plain = std::make_shared<SecretString>();
    auto failure = std::make_shared<ProtectedFailure>();
    lockEditorForJob();
    startJob(
        [sealed, password, plain, failure, costLimit](const TBackgroundJob::Progress&) {
            noteFailure(*failure, [&] { *plain = decryptProtectedText(*sealed, password->view(), costLimit); });
        },
        QStringLiteral("Deriving the key..."),
        [this, plain] {
            // Read as an opened document is, so that a text in the Windows code
            // page keeps every character instead of turning into replacement
            // characters.
            QString text = decodeText(QByteArrayView(plain->data(), static_cast<qsizetype>(plain->size()))).text;
            secureWipe(plain->data(), plain->size());
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            replaceEditorText(text);
            settings::wipeSecret(text);
            m_context.statusPane->setText(kProtectedDecrypted);
        },
        {},
        [this, sealed, password, failure, lastTry, costLimit](const QString&) {
            if (failure->costAboveLimit) {
                if (acceptInputCost(QStringLiteral("This text"), *failure->costAboveLimit)) {
                    startTextDecryption(sealed, password, lastTry, *failure->costAboveLimit);
                }
                return true;
            }
            if (!failure->wrongPassword || lastTry) {
                return false;
            }
            std::optional<SecretBuffer> other = askInputPassword(QStringLiteral("this text"));
            if (!other) {
                return false;
            }
            startTextDecryption(sealed, std::make_shared<const SecretBuffer>(std::move(*other)), true, costLimit);
            return true;
        });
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
    return true;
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

void TCryptCommands::startProtectedFileDecryption(const QString& input, const QString& output,
                                                  const std::shared_ptr<const SecretBuffer>& password, bool lastTry,
                                                  const protected_format::Argon2Cost& costLimit) {
    auto failure = std::make_shared<ProtectedFailure>();
    const std::string inputPath = localPath(input);
    const std::string outputPath = localPath(output);
    startJob(
        [=](const TBackgroundJob::Progress& progress) {
            InputFile file(inputPath);
            if (!startsProtected(file)) {
                throw std::runtime_error("The input file changed while it was being opened; try again.");
            }
            noteFailure(*failure,
                        [&] { decryptProtectedFile(file, outputPath, password->view(), progress, costLimit); });
        },
        QStringLiteral("Processing started..."), [this] { m_context.statusPane->setText(kProtectedDecrypted); }, {},
        [this, input, output, password, failure, lastTry, costLimit](const QString&) {
            const QString name = QFileInfo(input).fileName();
            if (failure->costAboveLimit) {
                if (acceptInputCost(QStringLiteral("The file %1").arg(name), *failure->costAboveLimit)) {
                    startProtectedFileDecryption(input, output, password, lastTry, *failure->costAboveLimit);
                }
                return true;
            }
            if (!failure->wrongPassword || lastTry) {
                return false;
            }
            std::optional<SecretBuffer> other = askInputPassword(QStringLiteral("the file %1").arg(name));
            if (!other) {
                return false;
            }
            startProtectedFileDecryption(input, output, std::make_shared<const SecretBuffer>(std::move(*other)), true,
                                         costLimit);
            return true;
        });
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
    m_job = std::make_unique<TBackgroundJob>(std::move(work));
    m_onSuccess = std::move(onSuccess);
    m_onProgress = std::move(onProgress);
    m_onFailure = std::move(onFailure);
    connect(m_job.get(), &TBackgroundJob::finished, this, &TCryptCommands::jobFinished);
    m_context.statusPane->setText(startText);
    m_progressBar->setValue(0);
    m_progressPanel->show();
    m_progressTimer.start();
    m_job->start();
    emit fileJobRunningChanged(true);
}

void TCryptCommands::showJobProgress() {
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
