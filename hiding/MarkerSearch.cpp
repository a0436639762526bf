// SPDX-License-Identifier: GPL-3.0-or-later
#include "MarkerSearch.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace velloquin {

namespace {

// Sixteen bytes side by side; the compiler turns the operations on them into
// single vector instructions (SSE2 on x86-64, NEON on ARM).
using Lanes = std::int8_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes);

Lanes load(const char* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof lanes);
    return lanes;
}

// The same byte in every lane.
Lanes splat(char byte) {
    return Lanes{} + static_cast<std::int8_t>(byte);
}

bool anySet(Lanes lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

} // namespace

MarkerSearch::MarkerSearch(std::string_view first, std::string_view second)
    : m_markers{first, second}, m_longest(std::max(first.size(), second.size())) {}

bool MarkerSearch::matchesAt(std::string_view bytes, std::size_t at, std::size_t marker) const {
    const std::string_view wanted = m_markers[marker];
    return !wanted.empty() && wanted.size() <= bytes.size() - at &&
           std::memcmp(bytes.data() + at, wanted.data(), wanted.size()) == 0;
}

std::optional<TMarkerHit> MarkerSearch::find(std::string_view bytes) const {
    const std::string_view first = m_markers[0];
    const std::string_view second = m_markers[1].empty() ? first : m_markers[1];
    const Lanes firstHead = splat(first.front());
    const Lanes firstTail = splat(first.back());
    const Lanes secondHead = splat(second.front());
    const Lanes secondTail = splat(second.back());
    const char* data = bytes.data();
    std::size_t at = 0;
    // Sixteen starting positions at a time, while the longer marker fits after the last of them.
    for (; bytes.size() >= m_longest + kLanes - 1 && at <= bytes.size() - m_longest - kLanes + 1; at += kLanes) {
        const Lanes heads = load(data + at);
        const Lanes candidates = ((heads == firstHead) & (load(data + at + first.size() - 1) == firstTail)) |
                                 ((heads == secondHead) & (load(data + at + second.size() - 1) == secondTail));
        if (!anySet(candidates)) {
            continue;
        }
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
            for (std::size_t marker = 0; marker < 2; ++marker) {
                if (candidates[lane] != 0 && matchesAt(bytes, at + lane, marker)) {
                    return TMarkerHit{at + lane, marker};
                }
            }
        }
    }
    // The last positions, where only the shorter marker may still fit.
    for (; at < bytes.size(); ++at) {
        for (std::size_t marker = 0; marker < 2; ++marker) {
            if (matchesAt(bytes, at, marker)) {
                return TMarkerHit{at, marker};
            }
        }
    }
    return std::nullopt;
}

} // namespace velloquin
