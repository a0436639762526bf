// SPDX-License-Identifier: GPL-3.0-or-later
#include "FreedMemoryWatch.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define VELLOQUIN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELLOQUIN_ADDRESS_SANITIZER 1
#endif
#endif

namespace {

constexpr std::size_t kMaxPattern = 256;
char g_pattern[kMaxPattern];
std::size_t g_patternSize = 0;
std::atomic<bool> g_armed{false};
std::atomic<bool> g_seen{false};

// Looks at a block as it is given back, then clears it: a block the program
// gets later never holds what an earlier owner left (the test's own copies of
// the secret among them), so whatever is seen was left by the last owner.
void inspect(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    const std::size_t size = ::malloc_usable_size(block);
    if (g_armed.load(std::memory_order_acquire) && ::memmem(block, size, g_pattern, g_patternSize) != nullptr) {
        g_seen.store(true, std::memory_order_relaxed);
    }
    ::explicit_bzero(block, size);
}

void* allocate(std::size_t size) {
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

void release(void* block) noexcept {
    inspect(block);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    release(block);
}
void operator delete[](void* block) noexcept {
    release(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    release(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
    release(block);
}

#ifndef VELLOQUIN_ADDRESS_SANITIZER
// glibc's own entry points, which the replacements below hand on to.
extern "C" {
void* __libc_malloc(std::size_t size);               // NOLINT(bugprone-reserved-identifier)
void* __libc_realloc(void* block, std::size_t size); // NOLINT(bugprone-reserved-identifier)
void __libc_free(void* block);                       // NOLINT(bugprone-reserved-identifier)

void free(void* block) {
    inspect(block);
    __libc_free(block);
}

void* realloc(void* block, std::size_t size) {
    if (block == nullptr || size == 0) {
        return __libc_realloc(block, size);
    }
    // Always moved, so that the old block is looked at and cleared as it is given back.
    void* moved = __libc_malloc(size);
    if (moved != nullptr) {
        std::memcpy(moved, block, std::min(size, ::malloc_usable_size(block)));
        inspect(block);
        __libc_free(block);
    }
    return moved;
}
}
#endif

namespace velloquin::test {

FreedMemoryWatch::FreedMemoryWatch(std::string_view pattern) {
    if (pattern.empty() || pattern.size() > kMaxPattern || g_armed.load()) {
        throw std::logic_error("one watch at a time, for a pattern of 1 to 256 bytes");
    }
    std::memcpy(g_pattern, pattern.data(), pattern.size());
    g_patternSize = pattern.size();
    g_seen.store(false);
    g_armed.store(true, std::memory_order_release);
}

FreedMemoryWatch::~FreedMemoryWatch() {
    g_armed.store(false, std::memory_order_release);
}

bool FreedMemoryWatch::seen() const {
    return g_seen.load();
}

bool FreedMemoryWatch::watchesFree() {
#ifdef VELLOQUIN_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

} // namespace velloquin::test
