// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ColorText.h"

#include <QColor>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace velloquin::ui {

// The colour a stored colour value stands for: its red, green and blue, or
// for a system colour the matching colour of the desktop's palette.
QColor toQColor(settings::TColor color);

// Sets the editor's font face, text colour and size in points.
void setEditorFontFace(QPlainTextEdit* editor, const QString& face);
void setEditorFontColor(QPlainTextEdit* editor, const QColor& color);
void setEditorFontSize(QPlainTextEdit* editor, int points);

// Each family once, by its plain name: the font system names a family that
// more than one foundry makes as "Family [foundry]", once per foundry.
QStringList plainFontFamilies(const QStringList& families);

// The colour a colour text names. Throws std::runtime_error for a text that
// is neither a colour name nor a number.
settings::TColor colorFromText(const QString& text);

} // namespace velloquin::ui
