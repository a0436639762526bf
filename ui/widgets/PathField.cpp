// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathField.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace velloquin::ui {

namespace {

bool holdsLocalFile(const QMimeData* data) {
    return data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile();
}

} // namespace

void TPathField::dragEnterEvent(QDragEnterEvent* event) {
    if (holdsLocalFile(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dragEnterEvent(event);
}

void TPathField::dragMoveEvent(QDragMoveEvent* event) {
    if (holdsLocalFile(event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dragMoveEvent(event);
}

void TPathField::dropEvent(QDropEvent* event) {
    if (holdsLocalFile(event->mimeData())) {
        setText(event->mimeData()->urls().front().toLocalFile());
        setFocus(Qt::MouseFocusReason);
        event->acceptProposedAction();
        return;
    }
    QLineEdit::dropEvent(event);
}

} // namespace velloquin::ui
