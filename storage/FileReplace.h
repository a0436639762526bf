// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace velloquin {

// Writes `content` as the whole new content of the file at `path`, which is
// replaced only once the new content is complete and on the disk: a failure or
// a kill at any step leaves the old file as it was and no other file behind.
// Throws EStorageError.
void replaceFile(const std::string& path, std::string_view content);

} // namespace velloquin
