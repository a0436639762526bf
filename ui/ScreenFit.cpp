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
#include <functional>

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
// around it: the first fit could only estimate the frame. The frame comes
// with the window's first exposure, or with a move where the window manager
// shifts the window to make room for it. The window is moved only when the
// real frame does not fit where it is: while the window manager settles the
// frame, a move of ours could land the window elsewhere.
class TFramedFit : public QObject {
public:
    static inline const QString kName = QStringLiteral("velloquinFramedFit");

    explicit TFramedFit(QWidget* window) : QObject(window), m_window(window) {
        setObjectName(kName);
        watched()->installEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (object == watched() && (type == QEvent::Expose || type == QEvent::Move) && frameIsKnown(m_window)) {
            object->removeEventFilter(this);
            deleteLater();
            fitOnScreen(m_window, TScreenPlace::Keep);
        }
        return QObject::eventFilter(object, event);
    }

private:
    QObject* watched() const {
        return m_window->windowHandle() != nullptr ? static_cast<QObject*>(m_window->windowHandle()) : m_window;
    }

    QWidget* m_window;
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
    const QRect outer = window->geometry().marginsAdded(frame);
    QPoint corner = outer.topLeft();
    if (place == TScreenPlace::Centre) {
        corner = free.center() - QPoint(outer.width() / 2, outer.height() / 2);
    }
    // The title bar stays on the screen before all else: it is what moves the window.
    corner.setX(std::clamp(corner.x(), free.left(), std::max(free.left(), free.right() + 1 - outer.width())));
    corner.setY(std::clamp(corner.y(), free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
    const QPoint client = corner + QPoint(frame.left(), frame.top());
    if (client != window->geometry().topLeft()) {
        // move() places the frame by the frame Qt knows of, which is none
        // before the window manager has framed the window: placed by its
        // client area, the window lands where it is meant to either way.
        window->move(client - (window->geometry().topLeft() - window->pos()));
    }
    if (!frameIsKnown(window) &&
        window->findChild<QObject*>(TFramedFit::kName, Qt::FindDirectChildrenOnly) == nullptr) {
        new TFramedFit(window);
    }
}

int widthForTitle(const QWidget* window) {
    QFont font = QApplication::font();
    font.setBold(true);
    const QMargins frame = frameMargins(window);
    // The title bar's own height once the window manager has drawn it: its
    // buttons are about as wide as it is high.
    const int barHeight = frameIsKnown(window) ? frame.top() - frame.bottom() : titleBarHeight(window);
    // The icon at the left, minimise, maximise and close at the right, and
    // about two more for the gaps between them and around the title. Window
    // managers draw titles in fonts of their own, and some cut a title short
    // well before it touches the buttons: the title gets a quarter more room
    // than the window's own bold font needs.
    constexpr int kTitleBarItems = 6;
    const int title = QFontMetrics(font).horizontalAdvance(window->windowTitle());
    return title + title / 4 + kTitleBarItems * barHeight - frame.left() - frame.right();
}

namespace {

// Calls `fit` once the window manager has framed `window`: only then are its
// title bar and borders known.
class TFramedTitle : public QObject {
public:
    TFramedTitle(QWidget* window, std::function<void()> fit)
        : QObject(window), m_window(window), m_fit(std::move(fit)) {
        m_window->windowHandle()->installEventFilter(this);
    }

    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Expose || type == QEvent::Move) && frameIsKnown(m_window)) {
            object->removeEventFilter(this);
            deleteLater();
            m_fit();
        }
        return QObject::eventFilter(object, event);
    }

private:
    QWidget* m_window;
    std::function<void()> m_fit;
};

} // namespace

void fitTitleWhenFramed(QWidget* window, const std::function<void()>& fit) {
    window->winId();
    if (frameIsKnown(window)) {
        return;
    }
    new TFramedTitle(window, fit);
}

} // namespace velloquin::ui
