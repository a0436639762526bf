// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunOnceBlock.h"

namespace velloquin {

// For {"a", "bc"} the block is "a\0bc\0\0", 7 bytes. The size is checked after building, with the
// final zero included.
std::optional<std::string> EncodeRunOnceBlock(const std::vector<std::string>& arguments) {
    std::string block;
    for (const std::string& argument : arguments) {
        block.append(argument);
        block.push_back('\0');
    }
    block.push_back('\0');
    if (block.size() > kRunOnceBlockSize) {
        return std::nullopt;
    }
    return block;
}

// Each argument runs up to the next zero byte. A zero at the very start of the remaining bytes
// ends the list, and no zero at all means the block is incomplete.
std::optional<std::vector<std::string>> DecodeRunOnceBlock(std::string_view received) {
    std::vector<std::string> arguments;
    while (true) {
        const auto end = received.find('\0');
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        if (end == 0) {
            return arguments;
        }
        arguments.emplace_back(received.substr(0, end));
        received.remove_prefix(end + 1);
    }
}

} // namespace velloquin
