// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velloquin::settings {

// The folder that holds "Velloquin.ini" and the temporary files: the
// executable's own folder for a portable copy that can write there, otherwise
// the user's application data folder. Decided once per run; needs the
// application object, with its name set.
QString programFilesFolder();

// The choice itself: `executableFolder` when the copy there is not installed
// and a file can be created in it, else `dataFolder`, created when missing.
// An installed copy never writes beside itself, even when it could (root).
QString chooseProgramFilesFolder(const QString& executableFolder, const QString& dataFolder);

// Where an installed copy's documents are: "share/doc/velloquin" beside its
// "bin" folder. The folder exists only for an installed copy.
QString installedDocumentFolder(const QString& executableFolder);

} // namespace velloquin::settings
