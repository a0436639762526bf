// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velloquin {

// Where a marker search hit: the offset and which of the markers begins there.
struct TMarkerHit {
    std::uint64_t offset;
    std::size_t marker; // 0 for the first marker, 1 for the second
};

// Looks for two markers at once, in one pass over the bytes: a carrier is
// scanned for both formats' markers without reading it twice. Sixteen
// positions at a time are tested on their first and last byte for either
// marker; only the rare positions where both agree are compared whole. A
// second marker left empty is not looked for.
class MarkerSearch {
public:
    // Both views must outlive the search; the first must not be empty.
    explicit MarkerSearch(std::string_view first, std::string_view second = {});

    // The first position in `bytes` where either marker lies whole; at a tie, the first marker.
    std::optional<TMarkerHit> find(std::string_view bytes) const;
    // The length of the longer marker: a chunked scan keeps this much less one byte between chunks.
    std::size_t longest() const { return m_longest; }

private:
    bool matchesAt(std::string_view bytes, std::size_t at, std::size_t marker) const;

    std::string_view m_markers[2];
    std::size_t m_longest;
};

} // namespace velloquin
