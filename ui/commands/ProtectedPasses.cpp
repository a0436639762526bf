// SPDX-License-Identifier: GPL-3.0-or-later
// The Encrypt and Decrypt commands' protected passes: the editor's whole text
// as one armoured block, and the File page's protected decryption, each a
// job that derives its key off the window's thread.
#include "CryptCommands.h"
#include "DialogService.h"
#include "InputFile.h"
#include "ProtectedFile.h"
#include "ProtectedText.h"
#include "SecretText.h"
#include "SecureWipe.h"
#include "SettingsAccess.h"
#include "SettingsKeys.h"
#include "TextEditor.h"
#include "TextEncoding.h"
#include "WindowTexts.h"

#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QTextCursor>
#include <atomic>
#include <future>

namespace velloquin::ui {

namespace {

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

// What the status pane says once a protected decryption is done.
const QString kProtectedDecrypted = QStringLiteral("Decryption complete (protected format, verified)...");

} // namespace

bool TCryptCommands::acceptInputCost(const QString& what, const protected_format::Argon2Cost& cost) {
    // The engine's own refusal names the tool's option; the window asks in its own words.
    // No is the default: paying a crafted input's cost is the risky answer.
    if (m_context.dialogs->confirmBoxDefaultNo(
            m_context.window, QStringLiteral("%1 asks for %2 to derive its key, more than is paid without asking. "
                                             "That cost is paid before anything can be verified, so accept it only "
                                             "for an input you trust. Pay it?")
                                  .arg(what, costText(cost)))) {
        return true;
    }
    m_context.statusPane->setText(QStringLiteral("Nothing was decrypted..."));
    return false;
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

} // namespace velloquin::ui
