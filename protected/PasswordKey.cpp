// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordKey.h"

#include "SecureWipe.h"

#include <argon2.h>
#include <cstdint>
#include <limits>
#include <nettle/hkdf.h>
#include <nettle/hmac.h>
#include <sodium.h>
#include <sys/mman.h>

namespace velloquin {

namespace {

void startSodium() {
    if (sodium_init() < 0) {
        throw EProtectedFormatError("The cryptography library could not start.");
    }
}

// The size of an x86-64 transparent huge page.
constexpr std::size_t kHugePageSize = std::size_t{2} * 1024 * 1024;
// Argon2's memory is a whole number of 1 KiB blocks; mappings are in 4 KiB pages.
constexpr std::size_t kPageSize = 4096;

constexpr std::size_t wholePages(std::size_t size) {
    return (size + kPageSize - 1) / kPageSize * kPageSize;
}

// Argon2's working memory: an anonymous mapping that starts on a huge-page
// boundary and asks for huge pages. Filled 4 KiB at a time, 64 MiB take some
// 16,000 page faults, a third of a second on a 2-core machine; in huge pages
// they take 32.
// Left out of core dumps, since it holds values derived from the password.
int mapWorkingMemory(std::uint8_t** memory, std::size_t size) {
    *memory = nullptr;
    const std::size_t length = wholePages(size);
    // Over-map by one huge page, then unmap the ragged ends, so that the
    // kernel can back every 2 MiB of what is left with one huge page.
    const std::size_t mappedLength = length + kHugePageSize;
    void* mapped = mmap(nullptr, mappedLength, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return ARGON2_MEMORY_ALLOCATION_ERROR;
    }
    // The distance from the mapping's start up to the next huge-page boundary.
    const std::size_t head = (kHugePageSize - reinterpret_cast<std::uintptr_t>(mapped) % kHugePageSize) % kHugePageSize;
    const std::size_t tail = mappedLength - head - length;
    auto* start = static_cast<std::uint8_t*>(mapped) + head;
    if (head != 0) {
        munmap(mapped, head);
    }
    if (tail != 0) {
        munmap(start + length, tail);
    }
    // Both are advice: without them the derivation is slower or the memory
    // could reach a core dump, but the key is the same.
    madvise(start, length, MADV_HUGEPAGE);
    madvise(start, length, MADV_DONTDUMP);
    *memory = start;
    return ARGON2_OK;
}

void unmapWorkingMemory(std::uint8_t* memory, std::size_t size) {
    secureWipe(memory, size);
    munmap(memory, wholePages(size));
}

} // namespace

PasswordKey::PasswordKey(std::string_view password, std::span<const std::uint8_t, protected_format::kSaltSize> salt,
                         const protected_format::Argon2Cost& cost) {
    startSodium();
    // The derivation runs one lane; the header says so, and other values
    // were refused when it was read.
    if (cost.lanes != 1) {
        throw EProtectedFormatError("Only one Argon2id lane is supported.");
    }
    const auto notEnoughMemory = [&cost] {
        return EProtectedFormatError("Not enough memory to derive the key from the password (" +
                                     std::to_string(cost.memoryKiB / 1024) + " MiB are needed).");
    };
    if (password.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw notEnoughMemory();
    }
    argon2_context context{};
    context.out = m_bytes.data();
    context.outlen = static_cast<std::uint32_t>(m_bytes.size());
    // The library writes to the password only with ARGON2_FLAG_CLEAR_PASSWORD,
    // which is not set.
    context.pwd = reinterpret_cast<std::uint8_t*>(const_cast<char*>(password.data()));
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = const_cast<std::uint8_t*>(salt.data());
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    context.t_cost = cost.passes;
    context.m_cost = cost.memoryKiB;
    context.lanes = 1;
    context.threads = 1;
    context.version = ARGON2_VERSION_13;
    context.allocate_cbk = mapWorkingMemory;
    context.free_cbk = unmapWorkingMemory;
    context.flags = ARGON2_DEFAULT_FLAGS;
    if (argon2_ctx(&context, Argon2_id) != ARGON2_OK) {
        secureWipe(m_bytes.data(), m_bytes.size());
        throw notEnoughMemory();
    }
}

void PasswordKey::derive(std::string_view label, std::span<std::uint8_t> out) const {
    hmac_sha256_ctx mac{};
    std::array<std::uint8_t, SHA256_DIGEST_SIZE> pseudoRandomKey{};
    // No salt: RFC 5869 takes a string of zeros as long as the hash instead.
    constexpr std::array<std::uint8_t, SHA256_DIGEST_SIZE> kNoSalt{};
    hmac_sha256_set_key(&mac, kNoSalt.size(), kNoSalt.data());
    hkdf_extract(&mac, reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update),
                 reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest), SHA256_DIGEST_SIZE, m_bytes.size(),
                 m_bytes.data(), pseudoRandomKey.data());
    hmac_sha256_set_key(&mac, pseudoRandomKey.size(), pseudoRandomKey.data());
    hkdf_expand(&mac, reinterpret_cast<nettle_hash_update_func*>(hmac_sha256_update),
                reinterpret_cast<nettle_hash_digest_func*>(hmac_sha256_digest), SHA256_DIGEST_SIZE, label.size(),
                reinterpret_cast<const std::uint8_t*>(label.data()), out.size(), out.data());
    secureWipe(pseudoRandomKey.data(), pseudoRandomKey.size());
    secureWipe(&mac, sizeof mac);
}

PasswordKey::~PasswordKey() {
    secureWipe(m_bytes.data(), m_bytes.size());
}

void fillRandom(std::span<std::uint8_t> out) {
    startSodium();
    randombytes_buf(out.data(), out.size());
}

} // namespace velloquin
