// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon on the real window: its menu, Hide, Show and Exit, and
// minimizing with and without a notification area.

#include "TrayIcon.h"

#include "PrivateDesktopSession.h"
#include "WindowFixture.h"

#include <QtTest>

using velloquin::desktop::TTrayIcon;
using velloquin::test::PrivateDesktopSession;
using velloquin::test::WindowFixture;

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void menuAndToolTip();
    void hideShowAndMinimizeWithANotificationArea();
    void minimizeWithoutANotificationAreaKeepsTheWindow();
    void exitRunsTheCloseSteps();
    void exitWhileHiddenToTheTrayEndsTheProgramOnce();
    void showBringsBackTheStateAndTheOtherWindows();
    void aLaterStartKeepsTheWindowMaximized();

private:
    static QAction* item(TTrayIcon& tray, const char* name) { return tray.popupMenu()->findChild<QAction*>(name); }

    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
};

void TrayIconTest::menuAndToolTip() {
    WindowFixture f;
    f.start();
    TTrayIcon tray(&f.window(), [] { return true; });
    QStringList texts;
    for (QAction* action : tray.popupMenu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    QCOMPARE(texts, (QStringList{"&Show", "&Hide", "-", "E&xit"}));
    QCOMPARE(tray.icon().toolTip(), QStringLiteral("Velloquin"));
    QVERIFY(item(tray, "pupShow") && item(tray, "pupHide") && item(tray, "pupExit"));
}

void TrayIconTest::hideShowAndMinimizeWithANotificationArea() {
    WindowFixture f;
    f.start();
    TTrayIcon tray(&f.window(), [] { return true; });
    item(tray, "pupHide")->trigger();
    QVERIFY(!f.window().isVisible());
    QVERIFY(tray.hiddenToTray());
    item(tray, "pupShow")->trigger();
    QVERIFY(f.window().isVisible());
    QVERIFY(!tray.hiddenToTray());

    f.window().showMinimized();
    QTRY_VERIFY(!f.window().isVisible());
    QVERIFY(tray.hiddenToTray());
    tray.RestoreApp();
    QVERIFY(f.window().isVisible());
    QVERIFY(!f.window().isMinimized());
}

void TrayIconTest::minimizeWithoutANotificationAreaKeepsTheWindow() {
    WindowFixture f;
    f.start();
    TTrayIcon tray(&f.window(), [] { return false; });
    QVERIFY(!tray.icon().isVisible());
    item(tray, "pupHide")->trigger();
    QTest::qWait(20);
    QVERIFY(f.window().isVisible());
    QVERIFY(!tray.hiddenToTray());
}

void TrayIconTest::exitRunsTheCloseSteps() {
    WindowFixture f;
    f.start();
    TTrayIcon tray(&f.window(), [] { return true; });
    item(tray, "pupHide")->trigger();
    item(tray, "pupExit")->trigger();
    QVERIFY(QFile::exists(f.dataPath(QStringLiteral("Velloquin.ini"))));
}

void TrayIconTest::exitWhileHiddenToTheTrayEndsTheProgramOnce() {
    WindowFixture f;
    f.start();
    velloquin::ui::quitWhenClosed(f.window());
    TTrayIcon tray(&f.window(), [] { return true; });
    QSignalSpy closed(&f.window(), &velloquin::ui::TForm1::closed);
    item(tray, "pupHide")->trigger();
    QVERIFY(!f.window().isVisible());

    // The program's own event loop must end, as it does when main() returns.
    QTimer::singleShot(0, item(tray, "pupExit"), &QAction::trigger);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    watchdog.start(5000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QCOMPARE(closed.count(), 1);
    QVERIFY(QFile::exists(f.dataPath(QStringLiteral("Velloquin.ini"))));

    item(tray, "pupExit")->trigger();
    QCOMPARE(closed.count(), 1);
}

void TrayIconTest::showBringsBackTheStateAndTheOtherWindows() {
    WindowFixture f;
    f.start();
    TTrayIcon tray(&f.window(), [] { return true; });
    f.window().showMaximized();
    f.trigger(QStringLiteral("Options1"));
    f.trigger(QStringLiteral("mnuAbout"));
    auto* preferences = f.find<QWidget>(QStringLiteral("frmPrefs"));
    auto* about = f.find<QWidget>(QStringLiteral("frmAbout"));
    QVERIFY(preferences->isVisible() && about->isVisible());

    item(tray, "pupHide")->trigger();
    QVERIFY(!f.window().isVisible());
    QVERIFY(!preferences->isVisible());
    QVERIFY(!about->isVisible());

    item(tray, "pupShow")->trigger();
    QVERIFY(f.window().isVisible());
    QVERIFY(f.window().isMaximized());
    QVERIFY(preferences->isVisible() && about->isVisible());
}

void TrayIconTest::aLaterStartKeepsTheWindowMaximized() {
    WindowFixture f;
    f.start();
    f.window().setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    velloquin::desktop::bringForward(&f.window());
    QVERIFY(f.window().isVisible());
    QVERIFY(!f.window().isMinimized());
    QVERIFY(f.window().isMaximized());
}

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
