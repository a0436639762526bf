// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminalRunner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace velloquin::test {

TerminalResult runOnTerminal(const std::string& program, const std::vector<std::string>& arguments,
                             const std::vector<TerminalAnswer>& answers) {
    // The argument vector is built before forkpty, so the child only has to call execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    std::transform(arguments.begin(), arguments.end(), std::back_inserter(argv),
                   [](const std::string& argument) { return const_cast<char*>(argument.c_str()); });
    argv.push_back(nullptr);

    int terminal = -1;
    // forkpty gives the child the pseudo-terminal as its controlling terminal and standard
    // streams, and stores the other side in terminal.
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child < 0) {
        throw std::runtime_error("forkpty failed");
    }
    if (child == 0) {
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }

    TerminalResult result;
    std::size_t answered = 0;
    std::size_t searchedUpTo = 0;
    bool timedOut = false;
    // poll waits at most 1000 ms, so the deadline is checked at least once a second even when the
    // program is silent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            break;
        }
        pollfd readable{terminal, POLLIN, 0};
        const int ready = ::poll(&readable, 1, 1000);
        if (ready < 0 && errno != EINTR) {
            break;
        }
        if (ready <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = ::read(terminal, buffer, sizeof buffer);
        if (got <= 0) {
            break; // EIO: the program and everything it started closed the terminal
        }
        result.screen.append(buffer, static_cast<std::size_t>(got));
        // The whole screen is searched, so a question split across two reads is still found.
        // Answers are matched strictly in order. searchedUpTo moves past each match: for two
        // answers to "Password:" found at offset 0, it becomes 9, and the second answer waits for
        // a new occurrence.
        if (answered < answers.size()) {
            const auto asked = result.screen.find(answers[answered].question, searchedUpTo);
            if (asked != std::string::npos) {
                searchedUpTo = asked + answers[answered].question.size();
                const std::string line = answers[answered].typed + "\n";
                [[maybe_unused]] const ssize_t ignored = ::write(terminal, line.data(), line.size());
                ++answered;
            }
        }
    }
    if (timedOut) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(terminal);
    // A timeout gives -1 whatever waitpid reported after the kill.
    result.exitStatus = timedOut ? -1 : WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace velloquin::test
