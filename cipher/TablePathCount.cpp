// SPDX-License-Identifier: GPL-3.0-or-later
#include "TablePathCount.h"

#include <atomic>

namespace velloquin::twofish {

namespace {

// Relaxed order suffices, since the counter publishes no other data; additions from any thread
// only need to be atomic.
std::atomic<std::uint64_t> tablePathCalls{0};

} // namespace

std::uint64_t TablePathCalls() noexcept {
    return tablePathCalls.load(std::memory_order_relaxed);
}

void CountTablePathCall() noexcept {
    tablePathCalls.fetch_add(1, std::memory_order_relaxed);
}

} // namespace velloquin::twofish
