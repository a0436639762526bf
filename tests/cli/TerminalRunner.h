// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace velloquin::test {

// A question the program asks on its terminal, and what is typed in answer
// (a line break is added).
struct TerminalAnswer {
    std::string question;
    std::string typed;
};

struct TerminalResult {
    int exitStatus = -1;
    // Everything the program wrote to the terminal: its questions, its notes
    // and errors, and the line breaks echoed in place of what was typed.
    std::string screen;
};

// Runs `program` with `arguments` on a pseudo-terminal of its own, its
// controlling terminal and its standard streams. Each answer is typed only
// once its question has appeared, in order. A program still running after
// half a minute is ended by its id; the result then says so with exit status -1.
TerminalResult runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<TerminalAnswer>& answers);

} // namespace velloquin::test
