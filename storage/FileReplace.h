#pragma once

#include <string>
#include <string_view>

namespace velloquin {

// Writes `content` as the whole new content of the file at `path`: into a
// temporary file beside it, flushed to the disk, then renamed over the old
// file. A failure at any step leaves the old file as it was and no temporary
// file behind. An existing file keeps its permissions. Throws EStorageError.
void replaceFile(const std::string& path, std::string_view content);

} // namespace velloquin
