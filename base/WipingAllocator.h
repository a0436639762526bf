// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "SecureWipe.h"

#include <cstddef>
#include <memory>
#include <string>

namespace velloquin {

// Wipes every block before giving it back, so a container that grows leaves
// no copy of its old contents in freed memory. Contents kept inside the
// container object itself (a short string) are the owner's to wipe.
template <typename T> class WipingAllocator {
public:
    using value_type = T;

    WipingAllocator() = default;
    template <typename U> explicit WipingAllocator(const WipingAllocator<U>& /*other*/) noexcept {}

    T* allocate(std::size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* block, std::size_t count) noexcept {
        secureWipe(block, count * sizeof(T));
        std::allocator<T>().deallocate(block, count);
    }

    friend bool operator==(const WipingAllocator& /*a*/, const WipingAllocator& /*b*/) noexcept { return true; }
};

// Bytes of a secret or of decrypted text that may grow.
using SecretString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

} // namespace velloquin
