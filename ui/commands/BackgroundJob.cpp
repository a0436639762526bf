// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundJob.h"

#include "FileErrors.h"

#include <QMetaObject>

namespace velloquin::ui {

TBackgroundJob::TBackgroundJob(Work work, QObject* parent) : QObject(parent), m_work(std::move(work)) {}

TBackgroundJob::~TBackgroundJob() {
    m_cancelled = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TBackgroundJob::start() {
    m_thread = std::thread(&TBackgroundJob::run, this);
}

void TBackgroundJob::run() {
    QString error;
    bool cancelled = false;
    try {
        m_work([this](std::uint64_t done, std::uint64_t total) {
            m_done = done;
            m_total = total;
            return !m_cancelled.load(std::memory_order_relaxed);
        });
    } catch (const EOperationCancelled&) {
        cancelled = true;
    } catch (const std::exception& failure) {
        error = QString::fromUtf8(failure.what());
    }
    // The job may be gone by the time the window's thread gets to this.
    QMetaObject::invokeMethod(
        this, [this, error, cancelled] { emit finished(error, cancelled); }, Qt::QueuedConnection);
}

} // namespace velloquin::ui
