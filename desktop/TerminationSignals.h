// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

namespace velloquin::desktop {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C in the terminal, a
// closed terminal) into a signal on the window's thread, so that the program
// ends through its close steps instead of being cut off. The handlers only
// write a byte to a socket pair; everything else happens in the event loop.
class TTerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TTerminationSignals(QObject* parent = nullptr);
    ~TTerminationSignals() override;
    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

signals:
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace velloquin::desktop
