#include "SecretInput.h"

#include "WholeFile.h"

#include <fcntl.h>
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

class TerminalEchoOff {
public:
    explicit TerminalEchoOff(int fd) : m_fd(fd) {
        m_active = ::tcgetattr(fd, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            ::tcsetattr(fd, TCSAFLUSH, &quiet);
        }
    }
    ~TerminalEchoOff() {
        if (m_active) {
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
    }
    TerminalEchoOff(const TerminalEchoOff&) = delete;
    TerminalEchoOff& operator=(const TerminalEchoOff&) = delete;

private:
    int m_fd;
    termios m_saved{};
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
