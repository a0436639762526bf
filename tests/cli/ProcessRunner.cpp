// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessRunner.h"

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace velloquin::test {

namespace {

void makePipe(int fds[2]) {
    if (::pipe(fds) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

} // namespace

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& standardInput, const std::vector<std::string>& environment) {
    // Three pipes: in carries the child's standard input, out and err its standard output and
    // error. Index 0 of each is the read end and index 1 the write end.
    int in[2];
    int out[2];
    int err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);

    const pid_t child = ::fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        ::setsid();
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // Once dup2 has copied them, all six original ends are closed. Otherwise the child's own
        // copy of in[1] would keep its standard input open, and it would never see end of file.
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            ::close(fd);
        }
        // Each entry is split at its first '=' and overwrites any variable of that name. This runs
        // after fork, so only the child's environment changes.
        for (const auto& entry : environment) {
            const auto equals = entry.find('=');
            ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
        // execv takes char* const[], hence the const_cast. The pointers only need to live until
        // execv replaces the process image.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);

    ::signal(SIGPIPE, SIG_IGN);
    ProcessResult result;
    std::size_t written = 0;
    int inFd = in[1];
    // With no input, standard input is closed at once, so the child reads end of file immediately.
    // poll ignores the entry whose descriptor is now -1.
    if (standardInput.empty()) {
        ::close(inFd);
        inFd = -1;
    }
    int outFd = out[0];
    int errFd = err[0];
    // The loop runs until both output pipes reach end of file. Writing and reading are
    // interleaved, so a child that fills its output pipe before reading all its input cannot
    // deadlock with this process.
    while (outFd >= 0 || errFd >= 0) {
        pollfd fds[3] = {{inFd, POLLOUT, 0}, {outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR) {
            break;
        }
        // POLLERR and POLLHUP also lead to a write. It then fails, with SIGPIPE ignored, and the
        // end is closed instead of being polled again.
        if (inFd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(inFd, standardInput.data() + written, standardInput.size() - written);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
            }
            // Partial writes continue on later passes. For example, 100000 bytes of input with
            // 65536 taken first leaves written at 65536 for the next pass.
            if (n <= 0 || written == standardInput.size()) {
                ::close(inFd);
                inFd = -1;
            }
        }
        char buffer[65536];
        const auto drain = [&](int& fd, short events, std::string& target) {
            // Data can remain after POLLHUP, so the stream is still read. Only a read returning 0
            // or an error closes it.
            if (fd >= 0 && (events & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    target.append(buffer, static_cast<std::size_t>(n));
                } else {
                    ::close(fd);
                    fd = -1;
                }
            }
        };
        drain(outFd, fds[1].revents, result.standardOutput);
        drain(errFd, fds[2].revents, result.standardError);
    }
    if (inFd >= 0) {
        ::close(inFd);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A signal is reported as 128 plus its number: a SIGKILL (9) gives 137.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

} // namespace velloquin::test
