// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Arguments.h"

#include <string_view>
#include <vector>

namespace velloquin::cli {

struct Command {
    std::string_view name;
    std::string_view synopsis;
    std::string_view help;
    std::string_view options;
    std::size_t minOperands;
    std::size_t maxOperands;
    void (*run)(const Arguments&);
};

const std::vector<Command>& commands();

} // namespace velloquin::cli
