// SPDX-License-Identifier: GPL-3.0-or-later
#include "PasswordKey.h"

#include "TestSupport.h"

#include <array>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <nettle/hmac.h>
#include <sodium.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

using namespace velloquin;
using namespace velloquin::protected_format;
using namespace std::string_literals;

namespace {

using Salt = std::array<std::uint8_t, kSaltSize>;
using Key = std::array<std::uint8_t, kKeySize>;

Salt saltFromSeed(std::uint32_t seed) {
    const std::string bytes = test::randomBytes(kSaltSize, seed);
    Salt salt{};
    std::memcpy(salt.data(), bytes.data(), salt.size());
    return salt;
}

// libsodium's Argon2id, the derivation every protected file so far was made with.
Key sodiumKey(std::string_view password, const Salt& salt, const Argon2Cost& cost) {
    Key key{};
    EXPECT_GE(sodium_init(), 0);
    EXPECT_EQ(crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(), cost.passes,
                            static_cast<std::size_t>(cost.memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13),
              0);
    return key;
}

// What a key hands out for one use: HKDF-SHA-256 (RFC 5869) of the Argon2id
// output with an empty salt, written out here from HMAC so that the check
// does not lean on the code it checks.
constexpr std::string_view kLabel = "velloquin test label";

Key hkdfOf(const Key& argon2Output) {
    Key pseudorandomKey{};
    hmac_sha256_ctx hmac{};
    hmac_sha256_set_key(&hmac, 0, nullptr);
    hmac_sha256_update(&hmac, argon2Output.size(), argon2Output.data());
    hmac_sha256_digest(&hmac, pseudorandomKey.size(), pseudorandomKey.data());
    Key out{};
    const std::uint8_t counter = 1;
    hmac_sha256_set_key(&hmac, pseudorandomKey.size(), pseudorandomKey.data());
    hmac_sha256_update(&hmac, kLabel.size(), reinterpret_cast<const std::uint8_t*>(kLabel.data()));
    hmac_sha256_update(&hmac, 1, &counter);
    hmac_sha256_digest(&hmac, out.size(), out.data());
    return out;
}

Key derived(const PasswordKey& key) {
    Key out{};
    key.derive(kLabel, out);
    return out;
}

struct DerivationCase {
    std::string name;
    std::string password;
    std::uint32_t saltSeed;
    Argon2Cost cost;
};

TEST(PasswordKey, EqualsLibsodiumArgon2id) {
    const DerivationCase cases[] = {
        {"empty password, least memory", "", 1, {kMinMemoryKiB, 1, 1}},
        {"ASCII", "correct horse battery staple", 2, {64, 2, 1}},
        {"UTF-8", "p\xC3\xA4sswort \xE2\x9C\x93", 3, {1024, 1, 1}},
        {"inner NUL", "before\0after"s, 4, {256, 3, 1}},
        {"long password, many passes", std::string(1000, 'x'), 5, {32, 7, 1}},
        // Memory that is not a whole number of huge pages, nor of Argon2's
        // four segments: the library rounds it down, the mapping must follow.
        {"ragged memory", "ragged", 6, {3 * 1024 + 3, 1, 1}},
        {"default cost", "the cost new files get", 7, kDefaultCost},
    };
    for (const DerivationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Salt salt = saltFromSeed(c.saltSeed);
        const PasswordKey key(c.password, salt, c.cost);
        EXPECT_EQ(derived(key), hkdfOf(sodiumKey(c.password, salt, c.cost)));
    }
}

TEST(PasswordKey, EachInputChangesTheKey) {
    const Salt salt = saltFromSeed(10);
    const Argon2Cost cost{64, 1, 1};
    const Key base = derived(PasswordKey("password", salt, cost));
    EXPECT_NE(derived(PasswordKey("passwore", salt, cost)), base);
    EXPECT_NE(derived(PasswordKey("password", saltFromSeed(11), cost)), base);
    EXPECT_NE(derived(PasswordKey("password", salt, {64, 2, 1})), base);
    EXPECT_NE(derived(PasswordKey("password", salt, {128, 1, 1})), base);
}

TEST(PasswordKey, RefusesMoreThanOneLane) {
    const Salt salt = saltFromSeed(12);
    try {
        const PasswordKey key("password", salt, {64, 1, 2});
        FAIL() << "two lanes were accepted";
    } catch (const EProtectedFormatError& error) {
        EXPECT_STREQ(error.what(), "Only one Argon2id lane is supported.");
    }
}

// The address sanitizer maps memory of its own, so a limit on the address
// space would stop it rather than the derivation.
#if !defined(__SANITIZE_ADDRESS__)
std::size_t addressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    std::string field;
    std::size_t kiB = 0;
    while (status >> field) {
        if (field == "VmSize:") {
            status >> kiB;
            break;
        }
    }
    return kiB * 1024;
}

// Run in a child process whose address space cannot grow by the cost's
// memory: the derivation must fail with the format's own error, not crash.
[[noreturn]] void deriveWithoutRoomAndExit() {
    const std::size_t limit = addressSpaceInUse() + std::size_t{16} * 1024 * 1024;
    const rlimit small{limit, limit};
    if (setrlimit(RLIMIT_AS, &small) != 0) {
        _exit(2);
    }
    try {
        const PasswordKey key("password", saltFromSeed(13), {64 * 1024, 1, 1});
    } catch (const EProtectedFormatError& error) {
        const std::string expected = "Not enough memory to derive the key from the password (64 MiB are needed).";
        _exit(error.what() == expected ? 0 : 3);
    }
    _exit(4);
}

TEST(PasswordKey, MemoryThatCannotBeHadIsAFormatError) {
    EXPECT_EXIT(deriveWithoutRoomAndExit(), testing::ExitedWithCode(0), "");
}
#endif

} // namespace
