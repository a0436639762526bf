// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace velloquin::settings {

namespace {

// Permission bits do not tell for root or for read-only mounts: try it.
bool canCreateFilesIn(const QString& folder) {
    // Qt replaces the XXXXXX with a unique name, and the probe file is removed when `probe` goes
    // out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".write-probe-XXXXXX")));
    return probe.open();
}

bool isInstalledCopy(const QString& executableFolder) {
    return QFileInfo(installedDocumentFolder(executableFolder)).isDir();
}

} // namespace

QString installedDocumentFolder(const QString& executableFolder) {
    // cleanPath folds away the "..": "/usr/bin" gives "/usr/share/doc/velloquin".
    return QDir::cleanPath(executableFolder + QStringLiteral("/../share/doc/velloquin"));
}

QString chooseProgramFilesFolder(const QString& executableFolder, const QString& dataFolder) {
    // The installed test comes first, so an installed copy never even creates a probe file beside
    // itself.
    if (!isInstalledCopy(executableFolder) && canCreateFilesIn(executableFolder)) {
        return executableFolder;
    }
    QDir().mkpath(dataFolder);
    return dataFolder;
}

QString programFilesFolder() {
    // A function-local static: the folder is chosen on the first call and the same answer is
    // returned for the rest of the run.
    static const QString folder = chooseProgramFilesFolder(
        QCoreApplication::applicationDirPath(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    return folder;
}

} // namespace velloquin::settings
