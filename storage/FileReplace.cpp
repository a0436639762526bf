// SPDX-License-Identifier: GPL-3.0-or-later
#include "FileReplace.h"

#include "ReplacementFile.h"
#include "StorageErrors.h"


namespace velloquin {

void replaceFile(const std::string& path, std::string_view content) {
    try {
        ReplacementFile::replaceWith(path, content);
    } catch (const ReplacementFile::Error& error) {
        // The replacement's own error text follows the path, so the message names both the file
        // that failed and the reason.
        throw EStorageError("Could not write " + path + ": " + error.what());
    }
}

} // namespace velloquin
