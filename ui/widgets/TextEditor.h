// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPlainTextEdit>

namespace velloquin::ui {

// The Text page's editor. Every line break in it is a real one: Shift+Enter,
// and a U+2028 or U+2029 typed, pasted or dropped, start a new line as Enter
// does, so that the passes, Save and the caret's line number all see it.
class TTextEditor : public QPlainTextEdit {
    Q_OBJECT

public:
    using QPlainTextEdit::QPlainTextEdit;

    // Replaces the whole text in one edit, so that one undo brings the old text back.
    void replaceText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

// `text` with U+2028 and U+2029 turned into '\n'.
QString withPlainLineBreaks(QString text);

} // namespace velloquin::ui
