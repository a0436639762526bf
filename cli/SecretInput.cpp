// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretInput.h"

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

} // namespace

SecretBuffer readSecretFile(const std::string& path) {
    SecretBuffer content = readWholeSecretFile(path);
    dropOneLineBreak(content);
    return content;
}

SecretBuffer promptSecret(const std::string& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        throw std::runtime_error("no terminal to ask for the " + prompt +
                                 " on; give it with --password-file FILE (or - for standard input)");
    }
    SecretBuffer secret;
    {
        const TerminalEchoOff echoOff(tty);
        const std::string question = "Enter the " + prompt + ": ";
        [[maybe_unused]] const ssize_t ignored = ::write(tty, question.data(), question.size());
        // One byte at a time, straight into the secret's buffer: nothing is read past the line.
        while (!secret.full() && ::read(tty, secret.room(), 1) == 1 && *secret.room() != '\n') {
            secret.grow(1);
        }
    }
    ::close(tty);
    if (secret.view().ends_with('\r')) {
        secret.shrink(1);
    }
    return secret;
}

} // namespace velloquin::cli
