// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin::test {

std::string fromHex(std::string_view hex);
std::string toHex(std::string_view bytes);

// Deterministic pseudo-random bytes, so a failure can be repeated.
std::string randomBytes(std::size_t size, std::uint32_t seed);

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, std::string_view content);

// A fresh folder, removed with everything in it at the end of the test.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }
    // The names of the files in the folder, sorted: shows leftover temporary files.
    std::vector<std::string> fileNames() const;

private:
    std::filesystem::path m_path;
};

// The lines of a file under tests/data, without comment lines (#) and empty lines.
std::vector<std::string> readDataLines(const std::string& name);

} // namespace velloquin::test
