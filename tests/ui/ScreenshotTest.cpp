// Every page and window as a user sees it: saved as pictures for the
// documentation and for a look by eye, and checked for clipped texts.

#include "PrivateDesktopSession.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QtTest>

using velloquin::test::PrivateDesktopSession;
using velloquin::test::WindowFixture;

class ScreenshotTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyPageAndWindow();

private:
    void save(QWidget* widget, const QString& name);
    static void verifyNothingIsClipped(QWidget* window);
    static void verifyItFitsTheScreen(QWidget* window);

    PrivateDesktopSession m_session{PrivateDesktopSession::SecretService::Running};
    QDir m_folder;
};

void ScreenshotTest::initTestCase() {
    const QString folder = qEnvironmentVariable("VELLOQUIN_SCREENSHOT_DIR", QStringLiteral("screenshots"));
    QVERIFY(QDir().mkpath(folder));
    m_folder = QDir(folder);
}

// A label or button narrower or lower than its text needs shows it cut off.
void ScreenshotTest::verifyNothingIsClipped(QWidget* window) {
    const auto widgets = window->findChildren<QWidget*>();
    for (QWidget* widget : widgets) {
        const bool hasText = qobject_cast<QLabel*>(widget) != nullptr || qobject_cast<QAbstractButton*>(widget);
        if (!hasText || !widget->isVisible()) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        const QSize needed = label != nullptr && label->wordWrap() ? QSize(0, label->heightForWidth(label->width()))
                                                                   : widget->minimumSizeHint();
        QVERIFY2(widget->width() >= needed.width() && widget->height() >= needed.height(),
                 qPrintable(QStringLiteral("%1 (%2) is %3x%4 but needs %5x%6")
                                .arg(widget->objectName(), widget->metaObject()->className())
                                .arg(widget->width())
                                .arg(widget->height())
                                .arg(needed.width())
                                .arg(needed.height())));
    }
}

// Every window lies within the free area of its screen, however small the
// screen and large the scale.
void ScreenshotTest::verifyItFitsTheScreen(QWidget* window) {
    const QRect free = window->screen()->availableGeometry();
    QVERIFY2(free.contains(window->frameGeometry()),
             qPrintable(QStringLiteral("%1 is %2x%3 at %4,%5 on a screen of %6x%7")
                            .arg(window->objectName())
                            .arg(window->frameGeometry().width())
                            .arg(window->frameGeometry().height())
                            .arg(window->frameGeometry().x())
                            .arg(window->frameGeometry().y())
                            .arg(free.width())
                            .arg(free.height())));
}

void ScreenshotTest::save(QWidget* widget, const QString& name) {
    QTest::qWait(50);
    const QPixmap picture = widget->grab();
    QVERIFY(!picture.isNull());
    const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
    const QString suffix = scale > 1 ? QStringLiteral("@%1x").arg(scale) : QString();
    QVERIFY(picture.save(m_folder.filePath(name + suffix + QStringLiteral(".png"))));
}

void ScreenshotTest::everyPageAndWindow() {
    WindowFixture f;
    f.start();
    f.editor()->setPlainText(QStringLiteral("Meet me at the old bridge at noon.\n\nBring the second key."));
    const QStringList pages = {QStringLiteral("page-text"), QStringLiteral("page-file"), QStringLiteral("page-hide"),
                               QStringLiteral("page-extract")};
    for (int page = 0; page < pages.size(); ++page) {
        f.pages()->setCurrentIndex(page);
        verifyNothingIsClipped(&f.window());
        verifyItFitsTheScreen(&f.window());
        save(&f.window(), pages[page]);
    }
    f.trigger(QStringLiteral("Options1"));
    auto* preferences = f.window().findChild<QDialog*>(QStringLiteral("frmPrefs"));
    verifyNothingIsClipped(preferences);
    verifyItFitsTheScreen(preferences);
    save(preferences, QStringLiteral("preferences"));
    f.trigger(QStringLiteral("mnuAbout"));
    auto* about = f.window().findChild<QDialog*>(QStringLiteral("frmAbout"));
    verifyNothingIsClipped(about);
    verifyItFitsTheScreen(about);
    save(about, QStringLiteral("about"));
}

QTEST_MAIN(ScreenshotTest)
#include "ScreenshotTest.moc"
