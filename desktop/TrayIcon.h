#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>
#include <functional>

class QWidget;

namespace velloquin::desktop {

// The program's icon in the desktop's notification area, tool tip
// "Velloquin", with Show, Hide and Exit. Minimizing hides the window to the
// icon; a left click brings it back. Without a notification area the program
// runs without the icon and minimizing keeps the taskbar entry; when one
// appears later (the desktop's panel restarts), the icon is put back.
class TTrayIcon : public QObject {
    Q_OBJECT

public:
    using Availability = std::function<bool()>;

    explicit TTrayIcon(QWidget* window, Availability trayAvailable = &QSystemTrayIcon::isSystemTrayAvailable);

    void RestoreApp();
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
    Availability m_trayAvailable;
    QSystemTrayIcon m_icon;
    QMenu m_menu;
    QTimer m_trayWatch;
    bool m_hiddenToTray = false;
};

} // namespace velloquin::desktop
