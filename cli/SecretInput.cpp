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

void dropOneLineBreak(std::string& text) {
    if (text.ends_with("\r\n")) {
        text.resize(text.size() - 2);
    } else if (text.ends_with('\n')) {
        text.pop_back();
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

std::string readSecretFile(const std::string& path) {
    std::string content = readWholeFile(path);
    dropOneLineBreak(content);
    return content;
}

std::string promptSecret(const std::string& prompt) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (tty < 0) {
        throw std::runtime_error("no terminal to ask for the " + prompt +
                                 " on; give it with --password-file FILE (or - for standard input)");
    }
    std::string secret;
    {
        const TerminalEchoOff echoOff(tty);
        const std::string question = "Enter the " + prompt + ": ";
        [[maybe_unused]] const ssize_t ignored = ::write(tty, question.data(), question.size());
        char c = 0;
        while (::read(tty, &c, 1) == 1 && c != '\n') {
            secret.push_back(c);
        }
        c = 0;
    }
    ::close(tty);
    if (secret.ends_with('\r')) {
        secret.pop_back();
    }
    return secret;
}

} // namespace velloquin::cli
