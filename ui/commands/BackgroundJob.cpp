// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackgroundJob.h"

#include "FileErrors.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <chrono>
#include <future>
#include <thread>

namespace velloquin::ui {

namespace {

// How long a job that is destroyed may take to stop: a file operation stops at
// its next progress report, well within this; a key derivation is left to end
// on its own.
constexpr auto kStopWait = std::chrono::milliseconds(500);

} // namespace

// What the thread and the job share; the thread keeps it alive for as long as
// it runs, however early the job goes.
struct TBackgroundJob::Shared {
    Work work;
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancelled{false};
    std::future<void> ended;
};

TBackgroundJob::TBackgroundJob(Work work, QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->work = std::move(work);
}

TBackgroundJob::~TBackgroundJob() {
    m_shared->cancelled = true;
    // A job the window was told of is no longer waited for; one that goes
    // while running (the window closing) gets a moment to clean up.
    if (!m_reported && m_shared->ended.valid()) {
        m_shared->ended.wait_for(kStopWait);
    }
}

std::uint64_t TBackgroundJob::done() const {
    return m_shared->done;
}

std::uint64_t TBackgroundJob::total() const {
    return m_shared->total;
}

void TBackgroundJob::cancel() {
    m_shared->cancelled = true;
    // The window has its answer now; what the thread still reports is dropped.
    report({}, true);
}

void TBackgroundJob::report(const QString& error, bool cancelled) {
    if (!m_reported) {
        m_reported = true;
        emit finished(error, cancelled);
    }
}

void TBackgroundJob::start() {
    std::promise<void> ended;
    m_shared->ended = ended.get_future();
    // Made here, on the window's thread; read only there.
    QPointer<TBackgroundJob> job(this);
    std::thread([shared = m_shared, job, ended = std::move(ended)]() mutable {
        QString error;
        bool cancelled = false;
        try {
            shared->work([&shared](std::uint64_t done, std::uint64_t total) {
                shared->done = done;
                shared->total = total;
                return !shared->cancelled.load(std::memory_order_relaxed);
            });
        } catch (const EOperationCancelled&) {
            cancelled = true;
        } catch (const std::exception& failure) {
            error = QString::fromUtf8(failure.what());
        }
        // The work's captures (secrets among them) go here, on this thread.
        shared->work = nullptr;
        // The job may be gone by the time the window's thread gets to this.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [job, error, cancelled] {
                if (job) {
                    job->report(error, cancelled);
                }
            },
            Qt::QueuedConnection);
        ended.set_value();
    }).detach();
}

} // namespace velloquin::ui
