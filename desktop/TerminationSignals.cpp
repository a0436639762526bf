// SPDX-License-Identifier: GPL-3.0-or-later
#include "TerminationSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace velloquin::desktop {

namespace {

// The write end for the handler; one set of handlers per process.
int g_signalWriteEnd = -1;

void onTerminationSignal(int /*signal*/) {
    const char byte = 1;
    // Nothing but a write is safe here; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t written = ::write(g_signalWriteEnd, &byte, 1);
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent) {
    int ends[2];
    if (g_signalWriteEnd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) {
        throw std::runtime_error("Cannot watch for termination signals");
    }
    g_signalWriteEnd = ends[0];
    m_notifier = new QSocketNotifier(ends[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(static_cast<int>(m_notifier->socket()), bytes, sizeof bytes) > 0) {
        }
        emit terminationRequested();
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
}

TTerminationSignals::~TTerminationSignals() {
    for (const int signal : kSignals) {
        ::signal(signal, SIG_DFL);
    }
    ::close(g_signalWriteEnd);
    ::close(static_cast<int>(m_notifier->socket()));
    g_signalWriteEnd = -1;
}

} // namespace velloquin::desktop
