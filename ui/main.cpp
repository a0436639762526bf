#include "ApplicationStyle.h"
#include "MainWindow.h"
#include "ProgramFolder.h"
#include "QtDialogService.h"
#include "SettingsStore.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velloquin"));
    QApplication::setApplicationName(QStringLiteral("Velloquin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velloquin"));
    QApplication::setStyle(new velloquin::ui::TApplicationStyle);

    velloquin::ui::TQtDialogService dialogs;
    // The window keeps secrets for the session when no secret store answers.
    velloquin::settings::TSettingsStore store(velloquin::settings::TSecretFallback::SessionMemory);
    velloquin::ui::TForm1 window(dialogs, store, velloquin::settings::programFilesFolder());
    window.show();
    return QApplication::exec();
}
