// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <string>

namespace velloquin::ui {

// The application title: the main window's first caption and the title of its boxes.
inline const QString kApplicationTitle = QStringLiteral("Velloquin");
inline const QString kVersion = QStringLiteral(VELLOQUIN_VERSION);

// The filter entries of both file dialogs, in order.
QStringList fileDialogFilters();

// The text of the error box for an error's message: a full stop appended
// when the message does not end in one.
QString errorBoxText(const QString& message);

// The file name of `path` without its folder.
QString fileNameOf(const QString& path);

// A path as the engine and the file system take it (the local 8-bit
// encoding), and back.
std::string localPath(const QString& path);
QString fromLocalPath(const std::string& path);

// `text` without leading and trailing characters of code 32 or below (blanks,
// tabs, line breaks and other controls), as paths and texts are taken from fields.
QString trimmedPath(const QString& text);

} // namespace velloquin::ui
