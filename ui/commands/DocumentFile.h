// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TextEncoding.h"

#include <QString>

namespace velloquin::ui {

// Larger files, and files holding NUL bytes, are not loaded into the editor.
inline constexpr qint64 kMaxEditorFileSize = 64 * 1024 * 1024;
// Nor files with a longer line: the editor lays out a line as a whole, and
// beyond this it holds the window for more than a moment (bench/WindowBench).
inline constexpr qsizetype kMaxEditorLineLength = 64 * 1024;

struct TDocumentContent {
    QString text; // lines separated by '\n'; a final line break is not part of it
    TTextEncoding encoding = TTextEncoding::Utf8;
    // Why the file is not for the editor; empty when it is.
    QString refusal;
    // The file ended in a line break; it makes no empty last line in the editor.
    bool endsWithLineBreak = false;
};

// Reads a document; lines may end in CR LF, LF or CR. Throws
// std::runtime_error "Cannot open file PATH (REASON)" when it cannot be read.
TDocumentContent readDocument(const QString& path);

// Writes `text` with its lines joined by CR LF, replacing the file only once
// the whole text is on the disk. Throws std::runtime_error "Cannot create
// file PATH (REASON)" when it cannot be written.
void writeDocument(const QString& path, const QString& text, TTextEncoding encoding);

} // namespace velloquin::ui
