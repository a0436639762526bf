// SPDX-License-Identifier: GPL-3.0-or-later
// The running copy's answers, in one process: a block is answered only once
// the window's thread has taken it, idle connections cannot use up the
// descriptors, and a listener stopped by an accept error listens again.

#include "RunOnce.h"
#include "RunOnceBlock.h"

#include <QtTest>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using velloquin::desktop::TRunOnce;

namespace {

int connectTo(const QString& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QFile::encodeName(socketPath).toStdString().copy(address.sun_path, sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a later start does: hand over a block and wait one second for the answer.
bool answeredWithinASecond(const QString& socketPath) {
    const int fd = connectTo(socketPath);
    if (fd < 0) {
        return false;
    }
    const std::string block = *velloquin::EncodeRunOnceBlock({"velloquin", "notes.txt"});
    bool answered = ::send(fd, block.data(), block.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(block.size());
    pollfd readable{fd, POLLIN, 0};
    char answer = 0;
    answered = answered && ::poll(&readable, 1, 1000) == 1 && ::read(fd, &answer, 1) == 1 &&
               answer == velloquin::kRunOnceAnswer;
    ::close(fd);
    return answered;
}

// Runs the window's event loop until the later start in `start` has its result.
bool whileTheWindowRuns(std::future<bool>& start) {
    while (start.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QTest::qWait(10);
    }
    return start.get();
}

} // namespace

class RunOnceAnswerTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void aHungWindowIsPassedOver();
    void idleConnectionsDoNotStopTheListener();
    void anAcceptErrorDoesNotStopTheListener();

private:
    std::unique_ptr<TRunOnce> m_runOnce;
    rlimit m_limit{};
};

void RunOnceAnswerTest::init() {
    m_runOnce.reset();
    m_runOnce = std::make_unique<TRunOnce>(QStringLiteral("run-once-answer-test-%1").arg(::getpid()));
    QCOMPARE(m_runOnce->start({QStringLiteral("first")}), TRunOnce::TStart::FirstCopy);
    QTest::qWait(0);
}

void RunOnceAnswerTest::aHungWindowIsPassedOver() {
    QSignalSpy taken(m_runOnce.get(), &TRunOnce::OnOtherInstance);
    // The window's thread does nothing for longer than a later start waits.
    auto duringTheHang = std::async(std::launch::async, answeredWithinASecond, m_runOnce->socketPath());
    QVERIFY(duringTheHang.wait_for(std::chrono::milliseconds(1500)) == std::future_status::ready);
    QVERIFY(!duringTheHang.get());

    auto later = std::async(std::launch::async, answeredWithinASecond, m_runOnce->socketPath());
    QVERIFY(whileTheWindowRuns(later));
    QVERIFY(taken.count() >= 1);
    QCOMPARE(taken.back().front().toStringList(), (QStringList{"velloquin", "notes.txt"}));
}

void RunOnceAnswerTest::idleConnectionsDoNotStopTheListener() {
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &m_limit) == 0);
    rlimit few = m_limit;
    few.rlim_cur = 200;
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &few) == 0);
    // Another process holds more idle connections than this one has descriptors.
    const pid_t idle = ::fork();
    if (idle == 0) {
        ::setrlimit(RLIMIT_NOFILE, &m_limit);
        for (int i = 0; i < 400; ++i) {
            connectTo(m_runOnce->socketPath());
        }
        ::pause();
        ::_exit(0);
    }
    QTest::qWait(500);
    auto later = std::async(std::launch::async, answeredWithinASecond, m_runOnce->socketPath());
    const bool answered = whileTheWindowRuns(later);
    ::kill(idle, SIGKILL);
    ::waitpid(idle, nullptr, 0);
    ::setrlimit(RLIMIT_NOFILE, &m_limit);
    QVERIFY(answered);
}

void RunOnceAnswerTest::anAcceptErrorDoesNotStopTheListener() {
    // Every descriptor but one taken: the client gets it, the listener's accept fails.
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
        taken.push_back(fd);
    }
    ::close(taken.back());
    taken.pop_back();
    const int client = connectTo(m_runOnce->socketPath());
    QTest::qWait(200);
    for (const int fd : taken) {
        ::close(fd);
    }
    QVERIFY(client >= 0);
    ::close(client);
    QTest::qWait(1500);
    auto later = std::async(std::launch::async, answeredWithinASecond, m_runOnce->socketPath());
    QVERIFY(whileTheWindowRuns(later));
}

QTEST_GUILESS_MAIN(RunOnceAnswerTest)
#include "RunOnceAnswerTest.moc"
