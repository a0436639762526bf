// SPDX-License-Identifier: GPL-3.0-or-later

#include "TextEditor.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

namespace velloquin::ui {

QString withPlainLineBreaks(QString text) {
    text.replace(QChar::LineSeparator, u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// Editing through a cursor of its own leaves the caret untouched until the edit ends; an empty
// `text` leaves an empty document.
void TTextEditor::replaceText(const QString& text) {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
    // Once the edit is done the caret goes to the start of the new text.
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
}

void TTextEditor::keyPressEvent(QKeyEvent* event) {
    // Shift+Enter still reports Key_Return or Key_Enter, so it is caught here too and gets a plain
    // '\n'.
    const bool lineBreakKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool separatorTyped =
        event->text().contains(QChar::LineSeparator) || event->text().contains(QChar::ParagraphSeparator);
    // In a read-only editor every key falls through to the base handler.
    if ((lineBreakKey && !isReadOnly()) || (separatorTyped && !isReadOnly())) {
        // Qt's own Shift+Enter would put a U+2028 inside the line.
        textCursor().insertText(lineBreakKey ? QStringLiteral("\n") : withPlainLineBreaks(event->text()));
        ensureCursorVisible();
        // Accepting and returning keeps the base handler from inserting the key a second time.
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TTextEditor::insertFromMimeData(const QMimeData* source) {
    // Data without text, or a read-only editor, is left to the base class.
    if (source->hasText() && !isReadOnly()) {
        textCursor().insertText(withPlainLineBreaks(source->text()));
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

} // namespace velloquin::ui
