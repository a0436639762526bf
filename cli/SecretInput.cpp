// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretInput.h"

#include "PasswordStrength.h"
#include "WholeFile.h"

#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace velloquin::cli {

namespace {

void dropOneLineBreak(SecretBuffer& text) {
    if (text.view().ends_with("\r\n")) {
        text.shrink(2);
    } else if (text.view().ends_with('\n')) {
        text.shrink(1);
    }
}

// What a signal handler needs to give the terminal its echo back when the
// user interrupts the prompt with Ctrl-C.
int g_terminal = -1;
termios g_savedSettings{};

extern "C" void restoreTerminalAndDie(int signal) {
    ::tcsetattr(g_terminal, TCSAFLUSH, &g_savedSettings);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Turns the echo off while a secret is typed, and back on however the prompt ends.
class TerminalEchoOff {
public:
    explicit TerminalEchoOff(int fd) {
        m_active = ::tcgetattr(fd, &g_savedSettings) == 0;
        if (!m_active) {
            return;
        }
        g_terminal = fd;
        struct sigaction restore {};
        restore.sa_handler = restoreTerminalAndDie;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], &restore, &m_previousHandlers[i]);
        }
        termios quiet = g_savedSettings;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ~TerminalEchoOff() {
        if (!m_active) {
            return;
        }
        ::tcsetattr(g_terminal, TCSAFLUSH, &g_savedSettings);
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            ::sigaction(kSignals[i], &m_previousHandlers[i], nullptr);
        }
        g_terminal = -1;
    }
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction m_previousHandlers[std::size(kSignals)]{};
    bool m_active = false;
};

// The controlling terminal, open while secrets are asked for on it.
class TerminalPrompt {
public:
    TerminalPrompt(const std::string& what, std::string_view option)
        : m_tty(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {
        if (m_tty < 0) {
            throw std::runtime_error("no terminal to ask for the " + what + " on; give it with " + std::string(option) +
                                     " FILE (or - for standard input)");
        }
    }
    ~TerminalPrompt() { ::close(m_tty); }
    TerminalPrompt(const TerminalPrompt&) = delete;
    TerminalPrompt& operator=(const TerminalPrompt&) = delete;

    void say(std::string_view text) const {
        [[maybe_unused]] const ssize_t ignored = ::write(m_tty, text.data(), text.size());
    }

    // One line typed with echo off, without its line break.
    SecretBuffer ask(const std::string& question) const {
        SecretBuffer secret;
        {
            const TerminalEchoOff echoOff(m_tty);
            say(question);
            // One byte at a time, straight into the secret's buffer: nothing is read past the line.
            while (!secret.full() && ::read(m_tty, secret.room(), 1) == 1 && *secret.room() != '\n') {
                secret.grow(1);
            }
        }
        if (secret.view().ends_with('\r')) {
            secret.shrink(1);
        }
        return secret;
    }

private:
    int m_tty;
};

// What the preferences show under a new password.
std::string strengthLine(std::string_view password, std::span<const std::string_view> userWords) {
    return passwordStrengthLine(passwordStrengthBits(password, userWords)) + "\n";
}

} // namespace

std::string passwordStrengthLine(double bits) {
    std::string line = "Strength: about " + std::to_string(static_cast<int>(bits)) + " bits of guessing work.";
    if (bits < kWeakPasswordBits) {
        line += " Weak: a few unrelated words make a far stronger password.";
    }
    return line;
}

SecretBuffer readSecretFile(const std::string& path) {
    if (path == "-") {
        // Standard input can be read once, and holds one secret at most: a
        // command that needs it again (to keep the formats' passwords apart)
        // gets the same bytes, not an empty second read.
        static const SecretBuffer standardInput = [] {
            SecretBuffer content = readWholeSecretFile("-");
            dropOneLineBreak(content);
            return content;
        }();
        return SecretBuffer(standardInput.view());
    }
    SecretBuffer content = readWholeSecretFile(path);
    dropOneLineBreak(content);
    return content;
}

SecretBuffer promptSecret(const std::string& what, std::string_view option) {
    const TerminalPrompt terminal(what, option);
    return terminal.ask("Enter the " + what + ": ");
}

SecretBuffer promptNewSecret(const std::string& what, std::string_view option,
                             std::span<const std::string_view> userWords) {
    const TerminalPrompt terminal(what, option);
    SecretBuffer first = terminal.ask("Enter the new " + what + ": ");
    terminal.say(strengthLine(first.view(), userWords));
    const SecretBuffer again = terminal.ask("Retype the new " + what + ": ");
    if (again.view() != first.view()) {
        throw std::runtime_error("the retyped " + what + " differs from the first; type the same one twice");
    }
    return first;
}

} // namespace velloquin::cli
