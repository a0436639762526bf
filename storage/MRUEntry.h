// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace velloquin {

class TMRUSection;

// One remembered item of a recent-files section: here a full file path.
struct TMRUEntry {
    std::string Text;
    std::int32_t Data = 0;
    TMRUSection* Section = nullptr;
};

} // namespace velloquin
