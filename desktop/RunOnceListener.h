#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace velloquin::desktop {

// The running copy's end of the single-copy socket. It lives on a thread of
// its own, so that a later start gets its answer at once, even while the
// window is still being built or busy.
class TRunOnceListener : public QObject {
    Q_OBJECT

public:
    TRunOnceListener();

    // Call on the listener's thread. False with the reason in `error` when it cannot listen.
    bool listen(const QString& socketPath, QString& error);

signals:
    // A complete block arrived (the later start's program path first).
    void blockReceived(const QStringList& arguments);

private:
    void acceptConnection();

    QLocalServer* m_server;
};

} // namespace velloquin::desktop
