// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's own dialogs: each file dialog opens in the folder it was last used in.

#include "QtDialogService.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>

using velloquin::ui::TQtDialogService;

class QtDialogServiceTest : public QObject {
    Q_OBJECT

private slots:
    void eachFileDialogOpensWhereItWasLastUsed();
    void thePasswordPromptShowsItsWholeTitle();
    void enterGivesTheDefaultAnswer_data();
    void enterGivesTheDefaultAnswer();

private:
    // Runs `answer` on the file dialog once it is on screen.
    static void whenShown(const std::function<void(QFileDialog*)>& answer) {
        QTimer::singleShot(0, qApp, [answer] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog != nullptr);
            answer(dialog);
        });
    }
};

void QtDialogServiceTest::eachFileDialogOpensWhereItWasLastUsed() {
    TQtDialogService dialogs;
    QTemporaryDir openFolder;
    QTemporaryDir saveFolder;
    const QString opened = openFolder.filePath(QStringLiteral("letter.txt"));
    QFile(opened).open(QIODevice::WriteOnly);
    const QString saved = saveFolder.filePath(QStringLiteral("copy.txt"));

    whenShown([&](QFileDialog* dialog) {
        dialog->selectFile(opened);
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(dialogs.openFileName(nullptr, QStringLiteral("Open File")), std::optional<QString>(opened));
    whenShown([&](QFileDialog* dialog) {
        dialog->selectFile(saved);
        static_cast<QDialog*>(dialog)->accept();
    });
    QCOMPARE(dialogs.saveFileName(nullptr, QStringLiteral("Save File")), std::optional<QString>(saved));

    QString openShown;
    whenShown([&](QFileDialog* dialog) {
        openShown = dialog->directory().absolutePath();
        dialog->reject();
    });
    QCOMPARE(dialogs.openFileName(nullptr, QStringLiteral("Open File")), std::nullopt);
    QString saveShown;
    whenShown([&](QFileDialog* dialog) {
        saveShown = dialog->directory().absolutePath();
        dialog->reject();
    });
    QCOMPARE(dialogs.saveFileName(nullptr, QStringLiteral("Save File")), std::nullopt);
    QCOMPARE(openShown, QDir(openFolder.path()).absolutePath());
    QCOMPARE(saveShown, QDir(saveFolder.path()).absolutePath());
}

void QtDialogServiceTest::thePasswordPromptShowsItsWholeTitle() {
    TQtDialogService dialogs;
    int width = 0;
    QTimer::singleShot(0, qApp, [&width] {
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog != nullptr);
        width = dialog->width();
        dialog->reject();
    });
    QCOMPARE(dialogs.inputBox(nullptr, QStringLiteral("Decryption Password"), QStringLiteral("Enter password:"), true),
             std::nullopt);
    // The title in a bold face, beside the title bar's icon and three buttons,
    // each about as wide as the bar is high.
    QFont bold = QApplication::font();
    bold.setBold(true);
    const int bar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const int needed = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Decryption Password")) + 4 * bar;
    QVERIFY2(width >= needed - 2 * QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth),
             qPrintable(QStringLiteral("%1 wide, the title needs %2").arg(width).arg(needed)));
}

void QtDialogServiceTest::enterGivesTheDefaultAnswer_data() {
    QTest::addColumn<bool>("risky");
    QTest::newRow("a question") << false;
    QTest::newRow("a question whose Yes takes a risk") << true;
}

// Enter, or a hurried click on the default button, must not take the risk.
void QtDialogServiceTest::enterGivesTheDefaultAnswer() {
    QFETCH(bool, risky);
    TQtDialogService dialogs;
    QTimer::singleShot(0, qApp, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box != nullptr);
        QTest::keyClick(box, Qt::Key_Return);
    });
    const QString text = QStringLiteral("Pay it?");
    QCOMPARE(risky ? dialogs.confirmBoxDefaultNo(nullptr, text) : dialogs.confirmBox(nullptr, text), !risky);
}

QTEST_MAIN(QtDialogServiceTest)
#include "QtDialogServiceTest.moc"
