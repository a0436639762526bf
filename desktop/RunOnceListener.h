// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace velloquin::desktop {

// The running copy's end of the single-copy socket. It lives on a thread of
// its own, where idle or malformed connections cost the window nothing; a
// block is answered only once the window's thread has taken it, so a copy
// whose window hangs is passed over. At most kMaxConnections are open at a
// time (the oldest is dropped for a new one), and a listener stopped by an
// accept error listens again.
class TRunOnceListener : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxConnections = 16;

    // `windowSide`: an object of the window's thread, which takes the blocks.
    explicit TRunOnceListener(QObject* windowSide);

    // Call on the listener's thread. False with the reason in `error` when it cannot listen.
    bool listen(const QString& socketPath, QString& error);

signals:
    // A complete block arrived (the later start's program path first).
    void blockReceived(const QStringList& arguments);

private:
    void acceptConnection();
    void listenAgainWhenStopped();

    QObject* m_windowSide;
    QLocalServer* m_server;
    QString m_socketPath;
    // Open connections, oldest first.
    QList<QPointer<QLocalSocket>> m_clients;
};

} // namespace velloquin::desktop
