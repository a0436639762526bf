// SPDX-License-Identifier: GPL-3.0-or-later
#include "HidingCommands.h"

#include "CarrierExtractor.h"
#include "CarrierMarker.h"
#include "CryptCommands.h"
#include "DialogService.h"
#include "DocumentFile.h"
#include "ExtractPage.h"
#include "HidePage.h"
#include "ScanProgressBar.h"
#include "SecureWipe.h"
#include "SettingsAccess.h"
#include "SettingsKeys.h"
#include "TextEditor.h"
#include "WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <memory>

namespace velloquin::ui {

namespace {

// The secrets of one run, kept for the job's thread.
struct TJobSecrets {
    SecretBuffer key;
    SecretBuffer password;
    SecretBuffer specialPassword;
    SecretBuffer decryptPassword;
    THidingSecrets view() const { return {key.view(), password.view(), specialPassword.view()}; }
};

// The editor's text for the job's thread, wiped once the job is done with it.
struct TPlainText {
    std::string bytes;
    TPlainText() = default;
    ~TPlainText() { secureWipe(bytes.data(), bytes.size()); }
    TPlainText(const TPlainText&) = delete;
    TPlainText& operator=(const TPlainText&) = delete;
};

// The status text of each hiding step, as the window has always named them.
QString hidingStepText(THidingStep step) {
    switch (step) {
    case THidingStep::CarrierCopied:
        return QStringLiteral("Original file copied...Appending new data");
    case THidingStep::MessageWritten:
        return QStringLiteral("Richedit saved to file...");
    case THidingStep::Syncing:
        return QStringLiteral("Reading refile...");
    case THidingStep::Closing:
        return QStringLiteral("Closing refile...");
    case THidingStep::MarkerFound:
        break;
    }
    return {};
}

// An extraction names one step: from the marker on, until the message is out,
// it is extracting; the hiding steps' texts would name work it does not do.
QString extractionStepText(THidingStep step) {
    return step == THidingStep::MarkerFound ? QStringLiteral("Extracting encrypted message...") : QString();
}

// Shows each step that has a text in the status pane; called on the job's thread.
std::function<void(THidingStep)> showSteps(QLabel* statusPane, QString (*stepText)(THidingStep)) {
    return [statusPane, stepText](THidingStep step) {
        const QString text = stepText(step);
        if (text.isEmpty()) {
            return;
        }
        // Dropped when the window is gone before the text arrives.
        QMetaObject::invokeMethod(
            statusPane, [statusPane, text] { statusPane->setText(text); }, Qt::QueuedConnection);
    };
}

} // namespace

THidingCommands::THidingCommands(const TWindowContext& context, TCryptCommands& crypt, THidePage* hidePage,
                                 TExtractPage* extractPage)
    : m_context(context), m_crypt(crypt), m_hidePage(hidePage), m_extractPage(extractPage) {}

bool THidingCommands::checkSpecialPassword(const QString& specialPassword) {
    if (specialPassword.size() >= static_cast<qsizetype>(kMinSpecialPasswordLength)) {
        return true;
    }
    m_context.dialogs->beep();
    m_context.dialogs->messageBox(
        m_context.window,
        QStringLiteral("Sorry, the length of the Special Password needs to be at least 10 characters."));
    return false;
}

void THidingCommands::btnEncryptClick() {
    const QString specialPassword = m_hidePage->specialPasswordField()->text();
    if (!checkSpecialPassword(specialPassword) || !m_crypt.checkEncryptionPassword()) {
        return;
    }
    const QString statusBefore = m_context.statusPane->text();
    m_context.statusPane->setText(QStringLiteral("Processing started..."));
    const QString carrier = trimmedPath(m_hidePage->carrierField()->text());
    const QString output = trimmedPath(m_hidePage->outputField()->text());
    // The editor's own text when it holds some, else the embed file's bytes.
    QString text = m_context.editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    bool hideEditorText = trimmedPath(text).size() >= 2;
    const QString embed = trimmedPath(m_hidePage->embedField()->text());
    if (hideEditorText && !embed.isEmpty()) {
        // Two secrets on offer: the user says which one is meant.
        const auto choice = m_context.dialogs->choiceBox(
            m_context.window,
            QStringLiteral("Hide the text in the editor, or the file %1?").arg(QFileInfo(embed).fileName()),
            {QStringLiteral("Hide the &text"), QStringLiteral("Hide the &file")});
        if (!choice) {
            // Nothing was started.
            m_context.statusPane->setText(statusBefore);
            return;
        }
        hideEditorText = *choice == 0;
    }
    if (!hideEditorText && !QFileInfo(embed).isFile()) {
        m_context.dialogs->beep();
        m_context.dialogs->messageBox(m_context.window, QStringLiteral("Input (embed) file does not exist."));
        return;
    }
    auto hidden = std::make_shared<TPlainText>();
    if (hideEditorText) {
        QByteArray utf8 = text.toUtf8();
        hidden->bytes.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        secureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
    }
    const TEncryptionFormat format = encryptionFormat(*m_context.settings);
    // A protected message is locked by the password alone: no cipher key is asked for.
    auto secrets = std::make_shared<TJobSecrets>(
        TJobSecrets{format == TEncryptionFormat::Protected ? SecretBuffer() : m_crypt.cipherKey(),
                    utf8Secret(readSetting(*m_context.settings, settings::kEncryptionPassword)),
                    utf8Secret(specialPassword),
                    {}});
    const std::string carrierPath = localPath(carrier);
    const std::string embedPath = localPath(embed);
    const std::string outputPath = localPath(output);
    QLabel* statusPane = m_context.statusPane;
    m_crypt.startJob(
        [=](const TBackgroundJob::Progress& progress) {
            TCarrierEmbedder embedder;
            embedder.Format = format;
            embedder.OnProgress = progress;
            embedder.OnStep = showSteps(statusPane, hidingStepText);
            if (hideEditorText) {
                embedder.HideText(carrierPath, hidden->bytes, outputPath, secrets->view());
            } else {
                embedder.HideFile(carrierPath, embedPath, outputPath, secrets->view());
            }
        },
        QStringLiteral("Processing started..."),
        [this, hideEditorText] {
            // The editor's text is now in the carrier; the editor shows it encrypted.
            if (hideEditorText) {
                m_crypt.EncryptText();
            }
            m_context.statusPane->setText(QStringLiteral("Processing complete..."));
            m_context.dialogs->beep();
        });
}

void THidingCommands::btnExtractFileClick() {
    const QString specialPassword = m_extractPage->specialPasswordField()->text();
    if (!checkSpecialPassword(specialPassword) || !m_crypt.checkEncryptionPassword()) {
        return;
    }
    m_context.statusPane->setText(QStringLiteral("Processing started..."));
    const QString carrier = trimmedPath(m_extractPage->carrierField()->text());
    if (!QFileInfo::exists(carrier)) {
        m_context.dialogs->messageBox(m_context.window, QStringLiteral("Input file not found:") + carrier);
        return;
    }
    const QString output = trimmedPath(m_extractPage->outputField()->text());
    if (!m_crypt.obtainUsableDecryptPassword()) {
        return;
    }
    auto secrets = std::make_shared<TJobSecrets>(
        TJobSecrets{m_crypt.cipherKey(), utf8Secret(readSetting(*m_context.settings, settings::kEncryptionPassword)),
                    utf8Secret(specialPassword), utf8Secret(m_crypt.decryptPassword())});
    auto size = std::make_shared<std::uint64_t>(0);
    const std::string carrierPath = localPath(carrier);
    const std::string outputPath = localPath(output);
    TScanProgressBar* progressBar = m_extractPage->progressBar();
    progressBar->start(static_cast<std::uint64_t>(QFileInfo(carrier).size()));
    QLabel* statusPane = m_context.statusPane;
    m_crypt.startJob(
        [=](const TBackgroundJob::Progress& progress) {
            TCarrierExtractor extractor;
            extractor.OnProgress = progress;
            extractor.OnStep = showSteps(statusPane, extractionStepText);
            *size = extractor.Extract(carrierPath, outputPath, secrets->view(), secrets->decryptPassword.view());
        },
        QStringLiteral("Processing started..."),
        [this, output, size, progressBar] {
            progressBar->setPosition(progressBar->total());
            showExtractedMessage(output, *size);
        },
        [progressBar](std::uint64_t done, std::uint64_t) { progressBar->setPosition(done); });
}

void THidingCommands::showExtractedMessage(const QString& outputPath, std::uint64_t size) {
    const TDocumentContent content = readDocument(outputPath);
    if (content.refusal.isEmpty()) {
        m_context.editor->replaceText(content.text);
        m_context.statusPane->setText(QStringLiteral("Decryption complete..."));
    } else {
        // The reason the message stays out of the editor comes with it.
        m_context.statusPane->setText(QStringLiteral("%1 bytes written to %2; it %3, so it is not shown...")
                                          .arg(size)
                                          .arg(fileNameOf(outputPath), content.refusal));
    }
}

} // namespace velloquin::ui
