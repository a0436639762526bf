// SPDX-License-Identifier: GPL-3.0-or-later
// One of the window's writers, run once on the real window, for the I/O fault
// test: velloquin_window_writer ACTION FOLDER, with ACTION one of save, ini,
// file, hide or extract, and FOLDER holding its inputs and its destination.
// Exits 0 when the action succeeded without a message, 1 when it showed one
// (printed on standard error), 2 when it could not be run.

#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "SettingsAccess.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

using namespace velloquin;

namespace {

void waitForJob(ui::TForm1& window) {
    auto* cancel = window.findChild<QWidget*>(QStringLiteral("btnCancelJob"));
    for (int waited = 0; cancel->isVisible() && waited < 60000; waited += 10) {
        QTest::qWait(10);
    }
    QTest::qWait(0);
}

QLineEdit* field(ui::TForm1& window, const char* name) {
    return window.findChild<QLineEdit*>(QString::fromLatin1(name));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No secret store: the secrets live in the window's session.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velloquin_window_writer save|ini|file|hide|extract FOLDER\n");
        return 2;
    }
    const QString action = QString::fromLocal8Bit(argv[1]);
    const QDir folder(QString::fromLocal8Bit(argv[2]));
    QTemporaryDir settingsFolder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder.path());
    test::ScriptedDialogs dialogs;
    settings::TSettingsStore store(settings::TSecretFallback::SessionMemory);
    ui::writeSetting(store, settings::kEncryptionPassword, QStringLiteral("fault password"));
    ui::writeSetting(store, settings::kDecryptionPassword, QStringLiteral("fault password"));
    ui::writeSetting(store, settings::kCipherKey, QStringLiteral("fault key"));
    // The INI file lands in the folder only for the action that tests it.
    QTemporaryDir otherData;
    ui::TForm1 window(dialogs, store, action == QStringLiteral("ini") ? folder.path() : otherData.path());
    window.show();
    QTest::qWait(0);
    auto* editor = window.findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"));
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));

    if (action == QStringLiteral("save")) {
        editor->setPlainText(QStringLiteral("a document\nof two lines"));
        dialogs.fileAnswers.push_back(folder.filePath(QStringLiteral("document.txt")));
        window.findChild<QAction*>(QStringLiteral("mnuSaveAs"))->trigger();
    } else if (action == QStringLiteral("ini")) {
        dialogs.fileAnswers.push_back(folder.filePath(QStringLiteral("opened.txt")));
        window.findChild<QAction*>(QStringLiteral("mnuOpen"))->trigger();
        window.close();
    } else if (action == QStringLiteral("file")) {
        pages->setCurrentIndex(1);
        field(window, "txtInputFile")->setText(folder.filePath(QStringLiteral("input.bin")));
        field(window, "txtOutputFile")->setText(folder.filePath(QStringLiteral("output.vq")));
        // The previous output is there: the user agrees to replace it.
        dialogs.confirmAnswers.push_back(true);
        window.findChild<QAction*>(QStringLiteral("mnuEncrypt"))->trigger();
    } else if (action == QStringLiteral("hide")) {
        editor->setPlainText(QStringLiteral("the hidden text"));
        pages->setCurrentIndex(2);
        field(window, "txtIP1hide")->setText(folder.filePath(QStringLiteral("carrier.png")));
        field(window, "txtOP1hide")->setText(folder.filePath(QStringLiteral("hidden.png")));
        field(window, "txtSpecialPass")->setText(QStringLiteral("0123456789"));
        window.findChild<QPushButton*>(QStringLiteral("btnEncrypt"))->click();
    } else if (action == QStringLiteral("extract")) {
        pages->setCurrentIndex(3);
        field(window, "txtIPextract")->setText(folder.filePath(QStringLiteral("hidden.png")));
        field(window, "txtOPextract")->setText(folder.filePath(QStringLiteral("message.txt")));
        field(window, "txtSPext")->setText(QStringLiteral("0123456789"));
        window.findChild<QPushButton*>(QStringLiteral("btnExtractFile"))->click();
    } else {
        std::fprintf(stderr, "unknown action\n");
        return 2;
    }
    waitForJob(window);
    // File dialogs and questions the user answered are no messages about the outcome.
    const QStringList answered = {QStringLiteral("confirm"), QStringLiteral("open"), QStringLiteral("save")};
    bool showedMessage = false;
    for (const test::ScriptedDialogs::Box& box : dialogs.boxes) {
        if (!answered.contains(box.kind)) {
            std::fprintf(stderr, "%s\n", qPrintable(box.text));
            showedMessage = true;
        }
    }
    return showedMessage ? 1 : 0;
}
