// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace velloquin::ui {

QScrollArea* scrollable(QWidget* page) {
    auto* area = new QScrollArea;
    area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Keyboard focus goes straight to the page's fields, in their order.
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(page);
    return area;
}

void fitOnScreen(QWidget* window) {
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect free = screen->availableGeometry();
    // The window manager's frame comes on top of the window's own size.
    const QSize frame = window->frameGeometry().size() - window->size();
    const QSize fitting = window->size().boundedTo(free.size() - frame);
    if (fitting != window->size()) {
        window->resize(fitting);
    }
    const QRect outer = window->frameGeometry();
    const int x = std::clamp(outer.x(), free.left(), std::max(free.left(), free.right() + 1 - outer.width()));
    const int y = std::clamp(outer.y(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height()));
    if (x != outer.x() || y != outer.y()) {
        window->move(x, y);
    }
}

} // namespace velloquin::ui
