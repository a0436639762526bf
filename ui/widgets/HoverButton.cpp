// SPDX-License-Identifier: GPL-3.0-or-later
#include "HoverButton.h"

#include "Readability.h"

#include <QEnterEvent>

namespace velloquin::ui {

THoverButton::THoverButton(const QString& objectName, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_hoverColor(0, 255, 0) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
}

void THoverButton::enterEvent(QEnterEvent* event) {
    QPalette hovered = palette();
    hovered.setColor(QPalette::Button, m_hoverColor);
    // A dark palette's light text would vanish on the lime or red face.
    if (contrastRatio(hovered.color(QPalette::ButtonText), m_hoverColor) < kReadableContrast) {
        hovered.setColor(QPalette::ButtonText, textColorOn(m_hoverColor));
    }
    setPalette(hovered);
    QPushButton::enterEvent(event);
}

void THoverButton::leaveEvent(QEvent* event) {
    // Back to the button face of the style.
    setPalette(QPalette());
    QPushButton::leaveEvent(event);
}

} // namespace velloquin::ui
