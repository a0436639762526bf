// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace velloquin::ui {

namespace {

QMargins measuredFrame(const QWidget* window) {
    const QWindow* handle = window->windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

// Known once the window manager has put a title bar on the window; until
// then a platform may report a border alone, or nothing.
bool frameIsKnown(const QWidget* window) {
    const QMargins frame = measuredFrame(window);
    return frame.top() > frame.bottom();
}

int titleBarHeight(const QWidget* window) {
    return window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
}

// Fits the window again, once, when the window manager has put its frame
// around it: the first fit could only estimate the frame.
class TFramedFit : public QObject {
public:
    TFramedFit(QWidget* window, TScreenPlace place) : QObject(window), m_window(window), m_place(place) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_window && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show) &&
            frameIsKnown(m_window)) {
            m_window->removeEventFilter(this);
            deleteLater();
            fitOnScreen(m_window, m_place);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
    TScreenPlace m_place;
};

} // namespace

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

QMargins frameMargins(const QWidget* window) {
    const QMargins measured = measuredFrame(window);
    if (frameIsKnown(window)) {
        return measured;
    }
    const int border =
        std::max(window->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window), measured.bottom());
    return {border, titleBarHeight(window) + border, border, border};
}

void fitOnScreen(QWidget* window, TScreenPlace place) {
    const QScreen* screen = window->screen() != nullptr ? window->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect free = screen->availableGeometry();
    const QMargins frame = frameMargins(window);
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize fitting = window->size().boundedTo(free.size() - frameSize).expandedTo(window->minimumSize());
    if (fitting != window->size()) {
        window->resize(fitting);
    }
    // A window's position is that of its frame, even before the frame is there.
    const QRect outer(window->pos(), window->size().grownBy(frame));
    QPoint corner = outer.topLeft();
    if (place == TScreenPlace::Centre) {
        corner = free.center() - QPoint(outer.width() / 2, outer.height() / 2);
    }
    // The title bar stays on the screen before all else: it is what moves the window.
    const int x = std::clamp(corner.x(), free.left(), std::max(free.left(), free.right() + 1 - outer.width()));
    const int y = std::clamp(corner.y(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height()));
    if (x != outer.x() || y != outer.y()) {
        window->move(x, y);
    }
    if (!frameIsKnown(window) && window->findChild<TFramedFit*>(QString(), Qt::FindDirectChildrenOnly) == nullptr) {
        window->installEventFilter(new TFramedFit(window, place));
    }
}

int widthForTitle(const QWidget* window) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QMargins frame = frameMargins(window);
    // The icon at the left, and minimise, maximise and close at the right.
    constexpr int kTitleBarItems = 4;
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarItems * titleBarHeight(window) -
           frame.left() - frame.right();
}

} // namespace velloquin::ui
