// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arguments.h"
#include "Commands.h"
#include "ProcessPrivacy.h"

#include <algorithm>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

using velloquin::cli::Command;

// Exit codes: 0 when the command ran, 1 when it failed at run time, 2 for a usage error.
constexpr int kSuccess = 0;
constexpr int kFailure = 1;
constexpr int kUsage = 2;

void printOverview(std::ostream& out) {
    out << "Usage: velloquin-cli COMMAND [OPTIONS] [ARGUMENTS]\n"
           "\n"
           "Encrypts and decrypts files and texts with Twofish, and hides a text in a\n"
           "copy of any file, the same way as the Velloquin window.\n"
           "\n"
           "Commands:\n";
    // One synopsis line for each entry of the command table, in table order.
    for (const Command& command : velloquin::cli::commands()) {
        out << "  " << command.synopsis << "\n";
    }
    out << "\nRun 'velloquin-cli COMMAND --help' for the details of one command, and\n"
           "'velloquin-cli --version' for the version.\n";
}

void printCommandHelp(const Command& command) {
    std::cout << "Usage: velloquin-cli " << command.synopsis << "\n\n"
              << command.help << "\nOptions:\n"
              << command.options;
}

// With a command, the hint points at that command's help: for "x" it prints "Try 'velloquin-cli x
// --help'."; without one, "Try 'velloquin-cli --help'."
int usageError(const std::string& message, const std::string& command = {}) {
    std::cerr << "velloquin-cli: " << message << "\nTry 'velloquin-cli " << (command.empty() ? "" : command + " ")
              << "--help'.\n";
    return kUsage;
}

} // namespace

int main(int argc, char** argv) {
    // Called before anything else, so it takes effect before any argument or file is read.
    velloquin::keepMemoryPrivate();
    // Skips argv[0]. std::min keeps the start within the array when argc is 0, which gives an
    // empty list.
    const std::vector<std::string> words(argv + std::min(argc, 1), argv + argc);
    // "--version" counts only as the sole word and is answered before the arguments are parsed.
    if (words.size() == 1 && words[0] == "--version") {
        std::cout << "velloquin-cli " << VELLOQUIN_VERSION << "\n";
        return 0;
    }
    try {
        const velloquin::cli::Arguments arguments = velloquin::cli::parseArguments(words);
        // With no command, "--help" prints the overview to standard output and succeeds. Without
        // it, the overview goes to standard error as a usage error.
        if (arguments.command.empty()) {
            if (arguments.help) {
                printOverview(std::cout);
                return kSuccess;
            }
            printOverview(std::cerr);
            return kUsage;
        }
        const auto& table = velloquin::cli::commands();
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const Command& command) { return command.name == arguments.command; });
        if (found == table.end()) {
            return usageError("unknown command '" + arguments.command + "'");
        }
        if (arguments.help) {
            printCommandHelp(*found);
            return kSuccess;
        }
        // The operand count is checked against the command's bounds before run(), so run() only
        // sees counts within them.
        if (arguments.operands.size() < found->minOperands || arguments.operands.size() > found->maxOperands) {
            return usageError("wrong number of arguments; usage: velloquin-cli " + std::string(found->synopsis),
                              arguments.command);
        }
        try {
            found->run(arguments);
        } catch (const velloquin::cli::UsageError& error) {
            return usageError(error.what(), arguments.command);
        }
        return kSuccess;
    } catch (const velloquin::cli::UsageError& error) {
        return usageError(error.what());
    } catch (const std::exception& error) {
        std::cerr << "velloquin-cli: " << error.what() << "\n";
        return kFailure;
    }
}
