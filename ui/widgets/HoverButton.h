// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPushButton>

namespace velloquin::ui {

// A page button: hand-pointer cursor, lime green while the mouse is over it.
class THoverButton : public QPushButton {
    Q_OBJECT

public:
    THoverButton(const QString& objectName, const QString& text, QWidget* parent = nullptr);

    // The colour the face takes while the mouse is over it.
    void setHoverColor(const QColor& color) { m_hoverColor = color; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor m_hoverColor;
};

} // namespace velloquin::ui
