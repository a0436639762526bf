// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace velloquin::test {

// While it lives, looks at every block the program gives back to the
// allocator for a byte pattern: a secret whose buffers are wiped before they
// go never shows up. One watch at a time; build the pattern before the watch,
// as any block freed meanwhile counts. Link `test_freed_memory` (it replaces
// the global operator new and delete) to use it.
class FreedMemoryWatch {
public:
    explicit FreedMemoryWatch(std::string_view pattern);
    ~FreedMemoryWatch();
    FreedMemoryWatch(const FreedMemoryWatch&) = delete;
    FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;

    // Whether a block holding the pattern was given back since the watch began.
    bool seen() const;

    // Whether blocks given back by free and realloc (C code and Qt's strings)
    // are watched too, and not only those of operator delete. The sanitizers
    // keep free to themselves, so there they are not.
    static bool watchesFree();
};

} // namespace velloquin::test
