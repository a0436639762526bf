// SPDX-License-Identifier: GPL-3.0-or-later
// The titles of the password prompt and the message boxes as a window
// manager draws them, read off the screen: a title the window manager cuts
// short is narrower than the same title on a wide window. Runs
// on the xcb platform under a real window manager (see title-bar-session.sh).

#include "QtDialogService.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <functional>

class TitleBarTest : public QObject {
    Q_OBJECT

private slots:
    void theWholeTitleShows_data();
    void theWholeTitleShows();
};

namespace {

// How wide the title text is in `window`'s title bar: from the first to the
// last column of light glyph pixels between the icon at the left and the
// buttons at the right, in the middle rows, away from the bar's highlights.
int titleWidth(QWidget* window) {
    const QMargins frame = window->windowHandle()->frameMargins();
    const QRect outer = window->windowHandle()->frameGeometry();
    const int bar = frame.top() - frame.bottom();
    const QImage picture = QGuiApplication::primaryScreen()
                               ->grabWindow(0, outer.x(), outer.y() + frame.bottom(), outer.width(), bar)
                               .toImage();
    int first = -1;
    int last = -1;
    for (int x = bar + bar / 2; x < picture.width() - 3 * bar; ++x) {
        for (int y = bar / 4; y < bar * 3 / 4; ++y) {
            if (picture.pixelColor(x, y).lightness() > 225) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Runs `ask` and, once its box is framed and shown, measures the box's title
// as it is and on a wide box; then closes it.
std::pair<int, int> measureTitle(const std::function<void()>& ask) {
    std::pair<int, int> titles{-1, -1};
    QTimer probe;
    probe.setInterval(100);
    int waited = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ++waited;
        if (box == nullptr || box->windowHandle() == nullptr ||
            (box->windowHandle()->frameMargins().top() <= box->windowHandle()->frameMargins().bottom() &&
             waited < 50)) {
            return;
        }
        if (titles.first < 0) {
            // Once framed, the box may still widen to its measured title.
            if (waited < 10) {
                return;
            }
            titles.first = titleWidth(box);
            box->setFixedWidth(900);
            waited = 0;
            return;
        }
        if (waited < 10) {
            return;
        }
        titles.second = titleWidth(box);
        probe.stop();
        box->close();
    });
    probe.start();
    ask();
    return titles;
}

} // namespace

void TitleBarTest::theWholeTitleShows_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("the password prompt") << 0;
    QTest::newRow("a message box") << 1;
}

void TitleBarTest::theWholeTitleShows() {
    QFETCH(int, kind);
    velloquin::ui::TQtDialogService dialogs;
    const auto [shown, whole] = measureTitle([&] {
        if (kind == 0) {
            dialogs.inputBox(nullptr, QStringLiteral("Decryption Password"), QStringLiteral("Enter password:"), true);
        } else {
            dialogs.messageBox(nullptr, QStringLiteral("Password not valid"));
        }
    });
    QVERIFY2(whole > 0, "no title text was found in the title bar");
    QVERIFY2(shown >= whole - 2,
             qPrintable(QStringLiteral("the title is %1 pixels wide, %2 on a wide window").arg(shown).arg(whole)));
}

QTEST_MAIN(TitleBarTest)
#include "TitleBarTest.moc"
