#include "FileReplace.h"

#include "FileWriting.h"
#include "ReplacementFile.h"
#include "StorageErrors.h"

#include <cerrno>
#include <cstring>

namespace velloquin {

void replaceFile(const std::string& path, std::string_view content) {
    try {
        ReplacementFile file(path);
        if (!writeAll(file.fd(), content.data(), content.size())) {
            throw ReplacementFile::Error(ReplacementFile::Step::Write, errno);
        }
        file.commit();
    } catch (const ReplacementFile::Error& error) {
        throw EStorageError("Could not write " + path + ": " + error.what());
    }
}

} // namespace velloquin
