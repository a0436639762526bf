// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

namespace velloquin::desktop {

// Keeps one copy of the program running per user and program file name. The
// running copy listens on a local socket in a folder only its user can
// enter; a later start connects, hands over its command line and quits. Two
// copies started at the same moment meet under a file lock, so exactly one
// keeps running; a socket left by a crashed or hung copy is replaced. The
// running copy answers from its window's thread, so a copy whose window
// hangs is passed over.
class TRunOnce : public QObject {
    Q_OBJECT

public:
    enum class TStart { FirstCopy, HandedOver };

    // `programName`: the executable's file name, without its folder.
    explicit TRunOnce(const QString& programName, QObject* parent = nullptr);
    ~TRunOnce() override;
    TRunOnce(const TRunOnce&) = delete;
    TRunOnce& operator=(const TRunOnce&) = delete;

    // Throws std::runtime_error for a command line too long to hand over.
    TStart start(const QStringList& arguments);

    // Hands `arguments` to a running copy, if there is one, without ever
    // becoming the running copy: for a start that cannot show a window.
    // Throws as start() does.
    bool handOverOnly(const QStringList& arguments);

    QString socketPath() const { return m_socketPath; }

signals:
    // A later start handed over its command line (the program's path first).
    void OnOtherInstance(const QStringList& arguments);

private:
    static QByteArray encode(const QStringList& arguments);
    bool handOver(const QByteArray& block);
    void listen();
    void releaseStartLock();

    QString m_folder;
    QString m_socketPath;
    QThread m_listenerThread;
    int m_startLock = -1;
};

} // namespace velloquin::desktop
