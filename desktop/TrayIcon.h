// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace velloquin::desktop {

// Shows `window` in front in the state it had before it was minimized or hidden.
void bringForward(QWidget* window);

// The program's icon in the desktop's notification area, tool tip
// "Velloquin", with Show, Hide and Exit. Minimizing hides the window to the
// icon; a left click brings it back. Without a notification area the program
// runs without the icon and minimizing keeps the taskbar entry; when one
// appears later (the desktop's panel restarts), the icon is put back.
// Exit closes the window, which runs its close steps and ends the program.
class TTrayIcon : public QObject {
    Q_OBJECT

public:
    using Availability = std::function<bool()>;

    explicit TTrayIcon(QWidget* window, Availability trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable);

    // Brings the window back in the state it had (maximized stays maximized),
    // with the other windows of the program that were open beside it.
    void RestoreApp();
    // Hides the window, and the program's other open windows with it, to the icon.
    void MinimizeApp();
    // Whether the window is hidden with only the icon left to bring it back.
    bool hiddenToTray() const { return m_hiddenToTray; }
    QMenu* popupMenu() { return &m_menu; }
    const QSystemTrayIcon& icon() const { return m_icon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showIconWhenPossible();

    QWidget* m_window;
    // The preferences or about windows hidden with the main window.
    QList<QPointer<QWidget>> m_hiddenWindows;
    Availability m_trayAvailable;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QTimer m_trayWatch;
    bool m_hiddenToTray = false;
};

} // namespace velloquin::desktop
