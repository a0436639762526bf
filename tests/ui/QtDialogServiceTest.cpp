// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's own dialogs: each file dialog opens in the folder it was last used in.

#include "QtDialogService.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

using velloquin::ui::TQtDialogService;

class QtDialogServiceTest : public QObject {
    Q_OBJECT

private slots:
    void eachFileDialogOpensWhereItWasLastUsed();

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

QTEST_MAIN(QtDialogServiceTest)
#include "QtDialogServiceTest.moc"
