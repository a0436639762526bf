#include "TrayIcon.h"

#include <QEvent>
#include <QWidget>

namespace velloquin::desktop {

namespace {

// How often to look for a notification area that was not there before.
constexpr int kTrayWatchMs = 5000;

} // namespace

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
    m_window->showNormal();
    m_window->raise();
    m_window->activateWindow();
}

void TTrayIcon::MinimizeApp() {
    if (m_trayAvailable()) {
        // Only the icon is left to bring the window back.
        m_hiddenToTray = true;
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
