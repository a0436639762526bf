// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TextEncoding.h"
#include "WindowContext.h"

#include <QString>
#include <QStringList>

namespace velloquin {
class TMRUSection;
}

namespace velloquin::ui {

// The editor's document commands: New, Open, Save, Save As, a recent file,
// and a file dropped on the window. Keeps the current document's path and
// encoding, and the window's caption.
class TDocumentCommands {
public:
    TDocumentCommands(const TWindowContext& context, TMRUSection& recentFiles);

    void mnuNewClick();
    void mnuOpenClick();
    void mnuSaveClick();
    void mnuSaveAsClick();
    void MRU1Click(const QString& path);
    // A file dropped on the window is opened as a file named on the command line.
    void DropFiles(const QStringList& paths);
    // Opens a file named on the command line as Open would, except that the
    // editor takes any file it can load, whatever its name; the others go to
    // the File page. Throws std::runtime_error when `path` is not a file.
    void openGivenFile(const QString& path);

    const QString& CurrentFileName() const { return m_currentFileName; }

private:
    // Open's steps once the file is chosen; `forTheEditor`: the editor may take it.
    void open(const QString& path, bool forTheEditor);
    // Loads `path` into the editor; a file that is not for the editor goes to
    // the File page's input field instead. True when the editor took it.
    bool loadIntoEditor(const QString& path);
    // Names `path` in the File page's input field, and says in the status pane
    // why the editor did not take it.
    void putOnTheFilePage(const QString& path, const QString& reason);
    // The loaded file is now the current document, named in the caption.
    void becomeTheDocument(const QString& path);
    bool hasEnoughText();
    void saveTo(const QString& path);
    void showDocumentCaption(const QString& path);

    TWindowContext m_context;
    TMRUSection& m_recentFiles;
    QString m_currentFileName;
    TTextEncoding m_encoding = TTextEncoding::Utf8;
    // The document's file ended in a line break, which Save writes back.
    bool m_finalLineBreak = false;
};

} // namespace velloquin::ui
