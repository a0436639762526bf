#pragma once

#include "SecretBuffer.h"

#include <string>

namespace velloquin::cli {

// The whole content of `path`; "-" reads standard input. Throws
// std::runtime_error naming the file and the system's reason.
std::string readWholeFile(const std::string& path);

// The same, for a file that holds a secret: read straight into one wiped
// buffer. Throws std::runtime_error when the file is longer than the buffer.
SecretBuffer readWholeSecretFile(const std::string& path);

// Writes `content` to `path`, "-" being standard output. A file appears only
// once it is complete.
void writeWholeFile(const std::string& path, const std::string& content);

} // namespace velloquin::cli
