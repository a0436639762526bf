// SPDX-License-Identifier: GPL-3.0-or-later
#include "WorkTurns.h"

#include "FileErrors.h"

namespace velloquin::ui {

TBackgroundJob::Work TWorkTurns::inTurn(TBackgroundJob::Work work, std::shared_ptr<std::atomic<bool>> started) {
    // Counts the work as unfinished for as long as it exists: its job drops
    // it once it returns, on the job's thread, or unrun when the job never starts.
    struct Ticket {
        explicit Ticket(std::shared_ptr<TWorkTurns> owner) : turns(std::move(owner)) { ++turns->m_unfinished; }
        ~Ticket() { --turns->m_unfinished; }
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        std::shared_ptr<TWorkTurns> turns;
    };
    return [ticket = std::make_shared<const Ticket>(shared_from_this()), work = std::move(work),
            started = std::move(started)](const TBackgroundJob::Progress& progress) {
        std::unique_lock turn(ticket->turns->m_turn, std::try_to_lock);
        if (!turn.owns_lock()) {
            turn.lock();
            // A job cancelled while it waited starts nothing: its memory is
            // what the turns are there to save. One that did not wait finds
            // out at the work's first progress report, as it always did.
            if (!progress(0, 0)) {
                *started = true;
                throw EOperationCancelled("Cancelled before it started");
            }
        }
        *started = true;
        work(progress);
    };
}

} // namespace velloquin::ui
