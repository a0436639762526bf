// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandLineFiles.h"

#include <QFileInfo>

namespace velloquin::desktop {

QStringList commandLineFiles(const QStringList& arguments) {
    QStringList files;
    bool optionsEnded = false;
    for (const QString& word : arguments) {
        // Only the first "--" ends the options; a later "--", or a word starting with "-" after
        // it, is taken as a file name. Empty words are skipped.
        if (!optionsEnded && word == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && word.startsWith(u'-')) {
            throw TUnknownOption("unknown option " + word.toStdString());
        } else if (!word.isEmpty()) {
            files << QFileInfo(word).absoluteFilePath();
        }
    }
    return files;
}

QStringList handedOverFiles(const QStringList& arguments) {
    QStringList files;
    for (const QString& word : arguments) {
        // Relative words, including any options, are dropped, and absolute paths are kept
        // unchanged.
        if (QFileInfo(word).isAbsolute()) {
            files << word;
        }
    }
    return files;
}

} // namespace velloquin::desktop
