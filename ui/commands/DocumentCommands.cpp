// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentCommands.h"

#include "DialogService.h"
#include "DocumentFile.h"
#include "FilePage.h"
#include "MRUSection.h"
#include "PageForm.h"
#include "ReplaceQuestion.h"
#include "TextEditor.h"
#include "WindowTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>
#include <stdexcept>

namespace velloquin::ui {

namespace {

bool isTextDocument(const QString& path) {
    return path.toUpper().contains(QStringLiteral(".TXT"));
}

} // namespace

TDocumentCommands::TDocumentCommands(const TWindowContext& context, TMRUSection& recentFiles)
    : m_context(context), m_recentFiles(recentFiles) {}

void TDocumentCommands::mnuNewClick() {
    m_context.editor->replaceText(QString());
    m_finalLineBreak = false;
    m_context.statusPane->clear();
    m_currentFileName.clear();
    m_encoding = TTextEncoding::Utf8;
    m_context.window->setWindowTitle(kApplicationTitle + QStringLiteral(" - [new file]"));
}

void TDocumentCommands::mnuOpenClick() {
    const auto path = m_context.dialogs->openFileName(m_context.window, QStringLiteral("Open File"));
    if (!path) {
        return;
    }
    open(*path, isTextDocument(*path));
}

void TDocumentCommands::openGivenFile(const QString& path) {
    // Unlike a dialog's choice, a name from the command line may be wrong; it
    // is refused before it reaches the recent files.
    const QFileInfo file(path);
    if (!file.isFile()) {
        throw std::runtime_error("Cannot open file " + path.toStdString() +
                                 (file.isDir() ? " (Is a directory)" : " (No such file or directory)"));
    }
    // Its name does not matter: the editor takes any file it can load.
    open(path, true);
}

void TDocumentCommands::open(const QString& path, bool forTheEditor) {
    m_recentFiles.Add(localPath(path), 0);
    if (!forTheEditor) {
        putOnTheFilePage(path, QStringLiteral("has no .txt in its name"));
    } else if (loadIntoEditor(path)) {
        m_context.statusPane->setText(fileNameOf(path) + QStringLiteral(" loaded..."));
        becomeTheDocument(path);
        return;
    }
    // A file the editor did not load never becomes the document, and the
    // editor keeps its text: Save still writes that text to its own document.
    showPageOf(m_context.pages, m_context.filePage);
    m_context.filePage->outputField()->setFocus();
}

void TDocumentCommands::putOnTheFilePage(const QString& path, const QString& reason) {
    m_context.filePage->takeNewInput(path);
    m_context.statusPane->setText(fileNameOf(path) + QStringLiteral(" ") + reason +
                                  QStringLiteral(": put on the File page..."));
}

void TDocumentCommands::MRU1Click(const QString& path) {
    if (loadIntoEditor(path)) {
        m_context.statusPane->setText(fileNameOf(path) + QStringLiteral(" loaded..."));
        becomeTheDocument(path);
    }
}

void TDocumentCommands::becomeTheDocument(const QString& path) {
    m_currentFileName = path;
    showDocumentCaption(path);
}

void TDocumentCommands::DropFiles(const QStringList& paths) {
    if (paths.size() >= 2) {
        m_context.dialogs->warningBox(m_context.window, m_context.window->windowTitle(),
                                      QStringLiteral("Please, drag one file by time."));
        return;
    }
    if (paths.isEmpty() || !QFileInfo::exists(paths.front())) {
        m_context.dialogs->warningBox(m_context.window, m_context.window->windowTitle(),
                                      QStringLiteral("Draged file does not exists."));
        return;
    }
    // Opened as a file named on the command line is: one the editor loads
    // becomes the document that Save writes, as after Open.
    openGivenFile(paths.front());
}

bool TDocumentCommands::loadIntoEditor(const QString& path) {
    TDocumentContent content = readDocument(path);
    if (!content.refusal.isEmpty()) {
        putOnTheFilePage(path, content.refusal);
        return false;
    }
    m_context.editor->replaceText(content.text);
    m_encoding = content.encoding;
    m_finalLineBreak = content.endsWithLineBreak;
    return true;
}

bool TDocumentCommands::hasEnoughText() {
    if (m_context.editor->document()->characterCount() - 1 >= 2) {
        return true;
    }
    m_context.dialogs->beep();
    m_context.dialogs->messageBox(m_context.window, QStringLiteral("Sorry, no text found in text window."));
    return false;
}

void TDocumentCommands::mnuSaveClick() {
    if (!hasEnoughText()) {
        return;
    }
    if (m_currentFileName.size() < 5) {
        mnuSaveAsClick();
        return;
    }
    if (!confirmReplacing(*m_context.dialogs, m_context.window, m_currentFileName)) {
        return;
    }
    saveTo(m_currentFileName);
}

void TDocumentCommands::mnuSaveAsClick() {
    if (!hasEnoughText()) {
        return;
    }
    const auto path = m_context.dialogs->saveFileName(m_context.window, QStringLiteral("Save File"));
    if (!path) {
        return;
    }
    m_currentFileName = *path;
    saveTo(*path);
}

void TDocumentCommands::saveTo(const QString& path) {
    // The document's own text: toPlainText() would turn no-break spaces into spaces.
    QString text = m_context.editor->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    if (m_finalLineBreak) {
        text += u'\n';
    }
    writeDocument(path, text, m_encoding);
    m_context.statusPane->setText(fileNameOf(path) + QStringLiteral(" saved..."));
    showDocumentCaption(path);
}

void TDocumentCommands::showDocumentCaption(const QString& path) {
    m_context.window->setWindowTitle(kApplicationTitle + QStringLiteral(" - ") + fileNameOf(path));
}

} // namespace velloquin::ui
