// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own work against its floors, in one run on the offscreen
// platform: the editor's encryption pass over 100,000 lines of 80 characters
// against setPlainText of the encrypted text (the cost of showing the result
// at all), and a 1 GiB encryption from the File page against velloquin-cli
// encrypt-file on the same file. Each figure is the best of a few runs.
#include "DialogService.h"
#include "DocumentFile.h"
#include "MainWindow.h"
#include "SettingsStore.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using velloquin::ui::TForm1;

// The benchmark answers no dialog; any that opens means the run is wrong.
class NoDialogs : public velloquin::ui::TDialogService {
public:
    void messageBox(QWidget*, const QString& text) override { fail(text); }
    void warningBox(QWidget*, const QString&, const QString& text) override { fail(text); }
    bool confirmBox(QWidget*, const QString& text) override { return fail(text), false; }
    bool confirmBoxDefaultNo(QWidget*, const QString& text) override { return fail(text), false; }
    std::optional<int> choiceBox(QWidget*, const QString& text, const QStringList&) override {
        return fail(text), std::nullopt;
    }
    void errorBox(QWidget*, const QString& text) override { fail(text); }
    void beep() override {}
    std::optional<QString> inputBox(QWidget*, const QString&, const QString& prompt, bool) override {
        return fail(prompt), std::nullopt;
    }
    std::optional<QString> openFileName(QWidget*, const QString& title) override { return fail(title), std::nullopt; }
    std::optional<QString> saveFileName(QWidget*, const QString& title) override { return fail(title), std::nullopt; }
    void resetOpenFilter() override {}

private:
    static void fail(const QString& text) {
        std::fprintf(stderr, "unexpected dialog: %s\n", qPrintable(text));
        std::exit(1);
    }
};

double bestSeconds(int runs, const std::function<void()>& prepare, const std::function<void()>& measured) {
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        prepare();
        const auto start = Clock::now();
        measured();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

QString plainLines() {
    std::mt19937 random(80);
    QString text;
    text.reserve(100000 * 81);
    for (int line = 0; line < 100000; ++line) {
        for (int column = 0; column < 80; ++column) {
            text += QChar(u'a' + static_cast<char16_t>(random() % 26));
        }
        text += u'\n';
    }
    text.chop(1);
    return text;
}

void runCli(const QString& cli, const QStringList& arguments) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<QByteArray> words{cli.toLocal8Bit()};
        for (const QString& argument : arguments) {
            words.push_back(argument.toLocal8Bit());
        }
        std::vector<char*> argv;
        for (QByteArray& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "velloquin-cli failed\n");
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // No secret store: the secrets below live in the window's session memory.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    QApplication application(argc, argv);
    QTemporaryDir scratch;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, scratch.path());
    NoDialogs dialogs;
    velloquin::settings::TSettingsStore store(velloquin::settings::TSecretFallback::SessionMemory);
    store.WriteSetting(QStringLiteral("Settings"), QStringLiteral("ep"), QStringLiteral("bench password"));
    store.WriteSetting(QStringLiteral("Settings"), QStringLiteral("ck"), QStringLiteral("bench key"));
    store.WriteSetting(QStringLiteral("Settings"), QStringLiteral("pp"), QStringLiteral("bench protected password"));
    TForm1 window(dialogs, store, scratch.path());
    window.show();
    QTest::qWait(0);
    auto* editor = window.findChild<QPlainTextEdit*>(QStringLiteral("RichEdit1"));
    auto* pages = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    QAction* encrypt = window.findChild<QAction*>(QStringLiteral("mnuEncrypt"));

    // How long the editor holds the window to show one long line: the
    // longest line a document may have to be loaded comes from this.
    for (const int length : {16 * 1024, 64 * 1024, 128 * 1024, 256 * 1024}) {
        const QString line(length, u'x');
        const double shown = bestSeconds(
            1, [&] { editor->clear(); },
            [&] {
                editor->setPlainText(line);
                editor->viewport()->repaint();
            });
        std::printf("one line of %d characters shown in the editor: %.3f s%s\n", length, shown,
                    length == velloquin::ui::kMaxEditorLineLength ? " (the longest line a document may have)" : "");
    }
    editor->clear();

    const QString plain = plainLines();
    editor->setPlainText(plain);
    encrypt->trigger();
    const QString encrypted = editor->toPlainText();
    const double floor = bestSeconds(
        3, [&] { editor->setPlainText(plain); }, [&] { editor->setPlainText(encrypted); });
    const double pass = bestSeconds(
        3, [&] { editor->setPlainText(plain); }, [&] { encrypt->trigger(); });
    std::printf("editor pass, 100,000 lines of 80 characters: %.3f s; setPlainText of the result: %.3f s; "
                "ratio %.2f (target at most 1.50)\n",
                pass, floor, pass / floor);

    // The same in the protected format: the whole text as one armoured block,
    // the key derivation included.
    store.WriteSetting(QStringLiteral("Settings"), QStringLiteral("EncryptionFormat"), QStringLiteral("Protected"));
    // The key is waited for off the window's thread; the pass ends when the armour is in.
    QWidget* jobPanel = window.findChild<QWidget*>(QStringLiteral("btnCancelJob"));
    const auto encryptProtected = [&] {
        encrypt->trigger();
        while (jobPanel->isVisible()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
        }
    };
    editor->setPlainText(plain);
    encryptProtected();
    const QString armoured = editor->toPlainText();
    const double protectedFloor = bestSeconds(
        3, [&] { editor->setPlainText(plain); }, [&] { editor->setPlainText(armoured); });
    // Between two encryptions the window derives the next key in the
    // background; a user's pause gives it the time it needs.
    const double protectedPass = bestSeconds(
        3,
        [&] {
            editor->setPlainText(plain);
            QTest::qWait(500);
        },
        encryptProtected);
    std::printf("protected editor pass, 100,000 lines of 80 characters: %.3f s; setPlainText of the result: %.3f s; "
                "ratio %.2f (target at most 1.50)\n",
                protectedPass, protectedFloor, protectedPass / protectedFloor);
    store.WriteSetting(QStringLiteral("Settings"), QStringLiteral("EncryptionFormat"), QStringLiteral("Compatible"));

    const QString input = scratch.filePath(QStringLiteral("input.bin"));
    {
        QFile file(input);
        file.open(QIODevice::WriteOnly);
        std::mt19937_64 random(1);
        std::vector<std::uint64_t> chunk(1 << 17);
        for (int mebibyte = 0; mebibyte < 1024; ++mebibyte) {
            for (auto& word : chunk) {
                word = random();
            }
            file.write(reinterpret_cast<const char*>(chunk.data()), static_cast<qint64>(chunk.size() * 8));
        }
    }
    const QString output = scratch.filePath(QStringLiteral("output.vq"));
    const auto removeOutput = [&] {
        QFile::remove(output);
    };
    QFile keyFile(scratch.filePath(QStringLiteral("key")));
    keyFile.open(QIODevice::WriteOnly);
    keyFile.write("bench key");
    keyFile.close();
    QFile passwordFile(scratch.filePath(QStringLiteral("password")));
    passwordFile.open(QIODevice::WriteOnly);
    passwordFile.write("bench password");
    passwordFile.close();

    pages->setCurrentIndex(1);
    window.findChild<QLineEdit*>(QStringLiteral("txtInputFile"))->setText(input);
    window.findChild<QLineEdit*>(QStringLiteral("txtOutputFile"))->setText(output);
    auto* cancel = window.findChild<QPushButton*>(QStringLiteral("btnCancelJob"));
    // Taken in turns, so that neither side always meets a disk still busy
    // writing back the other's output.
    double cli = 1e300;
    double filePage = 1e300;
    for (int round = 0; round < 3; ++round) {
        cli = std::min(cli, bestSeconds(1, removeOutput, [&] {
                           runCli(QStringLiteral(VELLOQUIN_CLI_PATH),
                                  {QStringLiteral("encrypt-file"), QStringLiteral("--password-file"),
                                   passwordFile.fileName(), QStringLiteral("--key-file"), keyFile.fileName(), input,
                                   output});
                       }));
        filePage = std::min(filePage, bestSeconds(1, removeOutput, [&] {
                                encrypt->trigger();
                                while (cancel->isVisible()) {
                                    QTest::qWait(50);
                                }
                            }));
    }
    std::printf("1 GiB encryption: File page %.3f s; velloquin-cli encrypt-file %.3f s; ratio %.2f (target at most "
                "1.10)\n",
                filePage, cli, filePage / cli);
    return 0;
}
