#pragma once

#include <QString>

namespace velloquin::settings {

// The folder that holds "Velloquin.ini" and the temporary files: the
// executable's own folder when the program can write there (a portable copy),
// otherwise the user's application data folder (an installed copy). Decided
// once per run; needs the application object, with its name set.
QString programFilesFolder();

// The choice itself: `executableFolder` when a file can be created in it, else
// `dataFolder`, created when missing.
QString chooseProgramFilesFolder(const QString& executableFolder, const QString& dataFolder);

} // namespace velloquin::settings
