// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

// The command line a later start hands to the running copy: argument 0 (the
// program's path) first, each argument followed by one zero byte, and one
// more zero byte at the end. An empty argument therefore ends the list.
inline constexpr std::size_t kRunOnceBlockSize = 65536;
// The running copy's answer once it has the whole block.
inline constexpr char kRunOnceAnswer = '\x01';

// The block of `arguments`; none when it would not fit in kRunOnceBlockSize bytes.
std::optional<std::string> EncodeRunOnceBlock(const std::vector<std::string>& arguments);

// The arguments of a block received so far: none while the closing zero byte
// has not arrived. Bytes after it are not looked at.
std::optional<std::vector<std::string>> DecodeRunOnceBlock(std::string_view received);

} // namespace velloquin
