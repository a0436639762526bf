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

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
