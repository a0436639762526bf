// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationStyle.h"
#include "CommandLineFiles.h"
#include "DisplayPresence.h"
#include "MainWindow.h"
#include "ProcessPrivacy.h"
#include "ProgramFolder.h"
#include "QtDialogService.h"
#include "RunOnce.h"
#include "SettingsStore.h"
#include "TerminationSignals.h"
#include "TrayIcon.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace {

// The files of the command line; none when it holds an unknown option,
// which is reported.
std::optional<QStringList> givenFiles(const QStringList& arguments) {
    try {
        return velloquin::desktop::commandLineFiles(arguments);
    } catch (const velloquin::desktop::TUnknownOption& error) {
        std::fprintf(stderr, "velloquin: %s\nTry 'velloquin --help'.\n", error.what());
        return std::nullopt;
    }
}

QString programFileName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// Without a display no window can open, but a running copy can still take
// the files. Qt would abort the process, so no window system is started.
int startWithoutDisplay(int argc, char** argv) {
    const QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // The window system's option, which a start with a display leaves to Qt.
    const qsizetype platform = arguments.indexOf(QStringLiteral("-platform"));
    if (platform >= 0 && platform + 1 < arguments.size() &&
        !arguments.mid(0, platform).contains(QStringLiteral("--"))) {
        arguments.remove(platform, 2);
    }
    const auto files = givenFiles(arguments);
    if (!files) {
        return 2;
    }
    try {
        velloquin::desktop::TRunOnce runOnce(programFileName());
        if (runOnce.handOverOnly(QStringList{QCoreApplication::arguments().front()} + *files)) {
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "velloquin: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "velloquin: no display found: neither an X server (DISPLAY) nor a Wayland compositor "
                         "(WAYLAND_DISPLAY) answers, so no window can open, and no running copy took the files.\n"
                         "Start velloquin within a desktop session; for scripts, see velloquin-cli --help.\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    velloquin::keepMemoryPrivate();
    // Answered before the application object exists: they need no display.
    const auto given = [&](std::string_view option) {
        return std::find(argv + 1, argv + argc, option) != argv + argc;
    };
    if (given("--help") || given("-h")) {
        std::printf("Usage: velloquin [--version] [--help] [--] [FILE]...\n"
                    "Encrypts and decrypts texts and files with Twofish, and hides a text in a copy\n"
                    "of any file.\n"
                    "Starts the window and opens each FILE: text in the editor, any other file\n"
                    "(binary, over 64 MiB, or with a line too long for the editor) on the File page.\n"
                    "A second start hands its files to the running window and brings it forward.\n"
                    "The desktop opens protected files (application/x-velloquin-protected) with it.\n"
                    "\n"
                    "  --version  print the version and quit\n"
                    "  --help     print this text and quit\n"
                    "  --         the words after it are files, even those starting with -\n"
                    "\n"
                    "For scripts, see velloquin-cli --help.\n");
        return 0;
    }
    if (given("--version")) {
        std::printf("velloquin %s\n", VELLOQUIN_VERSION);
        return 0;
    }
    const velloquin::desktop::TEnvironment environment = [](const char* name) {
        return std::getenv(name);
    };
    if (!velloquin::desktop::displayPresent(velloquin::desktop::requestedPlatforms(argc, argv, environment),
                                            environment)) {
        return startWithoutDisplay(argc, argv);
    }
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velloquin"));
    QApplication::setApplicationName(QStringLiteral("Velloquin"));
    QApplication::setApplicationVersion(QStringLiteral(VELLOQUIN_VERSION));
    // Lets the desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.velloquin.Velloquin"));

    // Qt has taken its own options out of the arguments by now.
    const auto commandLine = givenFiles(QApplication::arguments().mid(1));
    if (!commandLine) {
        return 2;
    }
    const QStringList& files = *commandLine;

    // A later start hands its files to the running copy and quits, writing
    // no settings.
    std::unique_ptr<velloquin::desktop::TRunOnce> runOnce;
    try {
        runOnce = std::make_unique<velloquin::desktop::TRunOnce>(programFileName());
        if (runOnce->start(QStringList{QApplication::arguments().front()} + files) ==
            velloquin::desktop::TRunOnce::TStart::HandedOver) {
            return 0;
        }
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QStringLiteral("Velloquin"), QString::fromUtf8(error.what()));
        return 1;
    }

    // The application takes the style and deletes it at its end; the analyser
    // cannot see that, and reports the leak on the statement after.
    // NOLINTBEGIN(clang-analyzer-cplusplus.NewDeleteLeaks)
    QApplication::setStyle(new velloquin::ui::TApplicationStyle);
    velloquin::ui::TQtDialogService dialogs;
    // NOLINTEND(clang-analyzer-cplusplus.NewDeleteLeaks)
    // The window keeps secrets for the session when no secret store answers.
    velloquin::settings::TSettingsStore store(velloquin::settings::TSecretFallback::SessionMemory);
    velloquin::ui::TForm1 window(dialogs, store, velloquin::settings::programFilesFolder());
    velloquin::ui::quitWhenClosed(window);
    // A logout, Ctrl+C or a closed terminal ends the program through its close steps.
    velloquin::desktop::TTerminationSignals termination;
    QObject::connect(&termination, &velloquin::desktop::TTerminationSignals::terminationRequested, &window,
                     &velloquin::ui::TForm1::closeWithoutQuestions);
    velloquin::desktop::TTrayIcon tray(&window);
    // The running copy opens the files it is handed and comes forward, unless
    // it is hidden to the tray. Queued: an error box must not hold up the
    // answer the later start waits for.
    QObject::connect(
        runOnce.get(), &velloquin::desktop::TRunOnce::OnOtherInstance, &window,
        [&window, &tray](const QStringList& arguments) {
            for (const QString& file : velloquin::desktop::handedOverFiles(arguments.mid(1))) {
                window.openGivenFile(file);
            }
            if (!tray.hiddenToTray()) {
                velloquin::desktop::bringForward(&window);
            }
        },
        Qt::QueuedConnection);
    window.show();
    // After show(), so that an error box has the window as its owner.
    for (const QString& file : files) {
        window.openGivenFile(file);
    }
    return QApplication::exec();
}
