// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayIcon.h"

#include <QEvent>
#include <QWidget>
#include <utility>

namespace velloquin::desktop {

namespace {

// How often to look for a notification area that was not there before.
constexpr int kTrayWatchMs = 5000;

} // namespace

void bringForward(QWidget* window) {
    // Leaving minimized keeps maximized or full screen, where showNormal would drop them.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

TTrayIcon::TTrayIcon(QWidget* window, Availability trayAvailable)
    : m_window(window), m_trayAvailable(std::move(trayAvailable)) {
    m_icon.setIcon(window->windowIcon());
    m_icon.setToolTip(QStringLiteral("Velloquin"));
    QAction* show = m_menu.addAction(QStringLiteral("&Show"), this, &TTrayIcon::RestoreApp);
    show->setObjectName(QStringLiteral("pupShow"));
    QAction* hide = m_menu.addAction(QStringLiteral("&Hide"), this, &TTrayIcon::MinimizeApp);
    hide->setObjectName(QStringLiteral("pupHide"));
    m_menu.addSeparator();
    // Exit closes the window, so its close steps run as for File > Exit.
    QAction* exit = m_menu.addAction(QStringLiteral("E&xit"), window, &QWidget::close);
    exit->setObjectName(QStringLiteral("pupExit"));
    m_icon.setContextMenu(&m_menu);
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) {
            RestoreApp();
        }
    });
    window->installEventFilter(this);
    m_trayWatch.setInterval(kTrayWatchMs);
    connect(&m_trayWatch, &QTimer::timeout, this, &TTrayIcon::showIconWhenPossible);
    m_trayWatch.start();
    showIconWhenPossible();
}

void TTrayIcon::showIconWhenPossible() {
    if (!m_icon.isVisible() && m_trayAvailable()) {
        m_icon.show();
    }
}

void TTrayIcon::RestoreApp() {
    m_hiddenToTray = false;
    bringForward(m_window);
    for (const QPointer<QWidget>& window : std::exchange(m_hiddenWindows, {})) {
        if (window != nullptr) {
            window->show();
        }
    }
}

void TTrayIcon::MinimizeApp() {
    if (m_trayAvailable()) {
        // Only the icon is left to bring the window back.
        m_hiddenToTray = true;
        for (QObject* child : m_window->children()) {
            auto* window = qobject_cast<QWidget*>(child);
            if (window != nullptr && window->isWindow() && window->isVisible()) {
                m_hiddenWindows.append(window);
                window->hide();
            }
        }
        m_window->hide();
    } else {
        m_window->showMinimized();
    }
}

bool TTrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::WindowStateChange && m_window->isMinimized() &&
        !m_hiddenToTray && m_trayAvailable()) {
        // Hidden once the window system is done minimizing it.
        QTimer::singleShot(0, this, &TTrayIcon::MinimizeApp);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velloquin::desktop
