// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velloquin::fuzz {

// Takes a fuzzer's bytes apart into the values a target needs; once the
// bytes run out every value is empty or zero, so any input is usable.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

    std::uint8_t byte() {
        if (m_rest.empty()) {
            return 0;
        }
        const auto value = static_cast<std::uint8_t>(m_rest.front());
        m_rest.remove_prefix(1);
        return value;
    }

    // A string of up to `maxLength` bytes, its length taken from one byte.
    std::string_view shortString(std::size_t maxLength) {
        const std::size_t length = std::min<std::size_t>(byte() % (maxLength + 1), m_rest.size());
        const std::string_view taken = m_rest.substr(0, length);
        m_rest.remove_prefix(length);
        return taken;
    }

    // A cipher key of up to `maxLength` bytes; the built-in key when the
    // input gives none, as the cipher takes no empty key.
    std::string_view cipherKey(std::size_t maxLength) {
        const std::string_view key = shortString(maxLength);
        return key.empty() ? std::string_view("Velloquin") : key;
    }

    std::string_view rest() {
        const std::string_view taken = m_rest;
        m_rest = {};
        return taken;
    }

private:
    std::string_view m_rest;
};

// Reports a broken property and stops the run, so the fuzzer keeps the input.
[[noreturn]] void fail(const char* what);

// A private folder for the files a target must read or write, on a memory
// file system when there is one, so that syncing them costs nothing.
const std::string& scratchFolder();
// Writes `bytes` as the file `name` in the scratch folder and returns its path.
std::string writeScratchFile(const std::string& name, std::string_view bytes);

} // namespace velloquin::fuzz
