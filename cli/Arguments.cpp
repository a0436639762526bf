// SPDX-License-Identifier: GPL-3.0-or-later
#include "Arguments.h"

#include "TerminalProgress.h"

namespace velloquin::cli {

namespace {

// Accepts "--name VALUE" and "--name=VALUE".
bool takeValueOption(const std::string& name, const std::vector<std::string>& words, std::size_t& index,
                     std::optional<std::string>& target) {
    const std::string& word = words[index];
    std::string value;
    if (word == name) {
        if (index + 1 >= words.size()) {
            throw UsageError(name + " needs a file name (or - for standard input)");
        }
        value = words[++index];
    } else if (word.starts_with(name + "=")) {
        value = word.substr(name.size() + 1);
    } else {
        return false;
    }
    if (target) {
        throw UsageError(name + " is given twice");
    }
    target = value;
    return true;
}

} // namespace

bool showsProgress(const Arguments& arguments) {
    return arguments.progress || (!arguments.quiet && TTerminalProgress::shownByDefault());
}

Arguments parseArguments(const std::vector<std::string>& words) {
    Arguments arguments;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnded || word == "-" || !word.starts_with('-')) {
            if (arguments.command.empty()) {
                arguments.command = word;
            } else {
                arguments.operands.push_back(word);
            }
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word == "--help" || word == "-h") {
            arguments.help = true;
        } else if (word == "--quiet" || word == "-q") {
            arguments.quiet = true;
        } else if (word == "--progress") {
            arguments.progress = true;
        } else if (word == "--protected") {
            arguments.protectedFormat = true;
        } else if (word == "--compatible") {
            arguments.compatibleFormat = true;
        } else if (!takeValueOption("--password-file", words, i, arguments.passwordFile) &&
                   !takeValueOption("--key-file", words, i, arguments.keyFile) &&
                   !takeValueOption("--special-file", words, i, arguments.specialFile) &&
                   !takeValueOption("--decrypt-password-file", words, i, arguments.decryptPasswordFile)) {
            throw UsageError("unknown option " + word);
        }
    }
    if (arguments.quiet && arguments.progress) {
        throw UsageError("--quiet and --progress cannot both be given");
    }
    return arguments;
}

} // namespace velloquin::cli
