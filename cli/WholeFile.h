// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecretBuffer.h"
#include "WipingAllocator.h"

#include <string>
#include <string_view>

namespace velloquin::cli {

// The whole content of `path`; "-" reads standard input. Throws
// std::runtime_error naming the file and the system's reason. The content is
// text to encrypt or decrypt: as it grows, no copy stays in freed memory.
SecretString readWholeFile(const std::string& path);

// The same, for a file that holds a secret: read straight into one wiped
// buffer. Throws std::runtime_error when the file is longer than the buffer.
SecretBuffer readWholeSecretFile(const std::string& path);

// Writes `content` to `path`, "-" being standard output. A file appears only
// once it is complete.
void writeWholeFile(const std::string& path, std::string_view content);

} // namespace velloquin::cli
