// SPDX-License-Identifier: GPL-3.0-or-later
#include "RunOnce.h"

#include "RunOnceBlock.h"
#include "RunOnceListener.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velloquin::desktop {

namespace {

// How long a later start waits for the running copy to answer.
constexpr int kAnswerTimeoutMs = 1000;

// A folder that only this user can enter; created when missing.
QString privateFolder() {
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) {
        base = QDir::tempPath();
    }
    const QString folder = base + QStringLiteral("/velloquin-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    struct stat info {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
        throw std::runtime_error("The folder " + folder.toStdString() +
                                 " belongs to another user or is open to others; remove it and start again");
    }
    return folder;
}

// How long a start waits for another one to finish starting: a copy hung
// while starting is not waited for forever.
constexpr int kStartLockWaitMs = 30000;

// Takes an exclusive lock on `path`; the descriptor holds it, or -1 when
// neither the file nor, within the wait, the lock could be had.
int lockFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return -1;
    }
    for (int waited = 0; waited < kStartLockWaitMs; waited += 20) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return fd;
        }
        ::usleep(20000);
    }
    ::close(fd);
    return -1;
}

} // namespace

TRunOnce::TRunOnce(const QString& programName, QObject* parent)
    : QObject(parent), m_folder(privateFolder()), m_socketPath(m_folder + u'/' + programName) {}

TRunOnce::~TRunOnce() {
    releaseStartLock();
    m_listenerThread.quit();
    m_listenerThread.wait();
}

void TRunOnce::releaseStartLock() {
    if (m_startLock >= 0) {
        ::close(m_startLock);
        m_startLock = -1;
    }
}

void TRunOnce::listen() {
    auto* listener = new TRunOnceListener(this);
    listener->moveToThread(&m_listenerThread);
    connect(&m_listenerThread, &QThread::finished, listener, &QObject::deleteLater);
    connect(listener, &TRunOnceListener::blockReceived, this, &TRunOnce::OnOtherInstance);
    m_listenerThread.start();
    bool listening = false;
    QString error;
    QMetaObject::invokeMethod(
        listener, [&] { listening = listener->listen(m_socketPath, error); }, Qt::BlockingQueuedConnection);
    if (!listening) {
        throw std::runtime_error("Cannot listen on " + m_socketPath.toStdString() + ": " + error.toStdString());
    }
}

QByteArray TRunOnce::encode(const QStringList& arguments) {
    std::vector<std::string> words;
    for (const QString& argument : arguments) {
        words.push_back(QFile::encodeName(argument).toStdString());
    }
    const auto block = EncodeRunOnceBlock(words);
    if (!block) {
        throw std::runtime_error("The command line is longer than 65,536 bytes; it cannot be handed to the running "
                                 "copy of Velloquin");
    }
    return QByteArray::fromStdString(*block);
}

bool TRunOnce::handOverOnly(const QStringList& arguments) {
    const QByteArray bytes = encode(arguments);
    // A copy that is starting at this moment listens once it lets go of the lock.
    m_startLock = lockFile(m_socketPath + QStringLiteral(".lock"));
    const bool handed = handOver(bytes);
    releaseStartLock();
    return handed;
}

TRunOnce::TStart TRunOnce::start(const QStringList& arguments) {
    const QByteArray bytes = encode(arguments);
    // Only one starting copy at a time looks for a running one and, finding
    // none, takes its place. The first copy keeps the lock until its window's
    // thread runs, since that thread gives the answers.
    m_startLock = lockFile(m_socketPath + QStringLiteral(".lock"));
    if (handOver(bytes)) {
        releaseStartLock();
        return TStart::HandedOver;
    }
    // Nobody answered: whatever socket is there was left by a copy that is gone or hung.
    QLocalServer::removeServer(m_socketPath);
    try {
        listen();
    } catch (...) {
        releaseStartLock();
        throw;
    }
    QTimer::singleShot(0, this, &TRunOnce::releaseStartLock);
    return TStart::FirstCopy;
}

bool TRunOnce::handOver(const QByteArray& block) {
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(kAnswerTimeoutMs)) {
        return false;
    }
    socket.write(block);
    if (!socket.waitForBytesWritten(kAnswerTimeoutMs)) {
        return false;
    }
    while (socket.bytesAvailable() == 0) {
        if (!socket.waitForReadyRead(kAnswerTimeoutMs)) {
            return false;
        }
    }
    char answer = 0;
    return socket.getChar(&answer) && answer == kRunOnceAnswer;
}

} // namespace velloquin::desktop
