#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velloquin::settings {

namespace {

// Permission bits do not tell for root or for read-only mounts: try it.
bool canCreateFilesIn(const QString& folder) {
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

} // namespace

QString chooseProgramFilesFolder(const QString& executableFolder, const QString& dataFolder) {
    if (canCreateFilesIn(executableFolder)) {
        return executableFolder;
    }
    QDir().mkpath(dataFolder);
    return dataFolder;
}

QString programFilesFolder() {
    static const QString folder = chooseProgramFilesFolder(
        QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return folder;
}

} // namespace velloquin::settings
