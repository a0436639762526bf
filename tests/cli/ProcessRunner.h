// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace velloquin::test {

struct ProcessResult {
    int exitStatus = -1;
    std::string standardOutput;
    std::string standardError;
};

// Runs `program` with `arguments`, feeding `standardInput`, in a new session
// without a controlling terminal (so it cannot prompt), and waits for it.
// `environment` holds "NAME=value" entries that replace or add to this
// process's environment for the child.
ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& standardInput = {}, const std::vector<std::string>& environment = {});

} // namespace velloquin::test
