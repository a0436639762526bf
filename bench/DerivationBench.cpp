// SPDX-License-Identifier: GPL-3.0-or-later
// The password key derivation at the cost new files get, against libsodium's
// Argon2id: CPU time, and the page faults and system time of filling Argon2's
// working memory, which are paid before the first chunk in both directions.
#include "PasswordKey.h"
#include "Registration.h"

#include <benchmark/benchmark.h>
#include <functional>
#include <sodium.h>
#include <stdexcept>
#include <sys/resource.h>

namespace {

using velloquin::protected_format::kDefaultCost;
using velloquin::protected_format::kKeySize;
using velloquin::protected_format::kSaltSize;

constexpr char kPassword[] = "a password of ordinary length";

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

// Runs `derive` once per iteration and reports, per derivation, the minor
// page faults (populated pages count too) and the system time.
void measureDerivation(benchmark::State& state, const std::function<void()>& derive) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    for (auto _ : state) {
        derive();
    }
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    const auto runs = static_cast<double>(state.iterations());
    state.counters["minor_faults"] = static_cast<double>(after.ru_minflt - before.ru_minflt) / runs;
    state.counters["system_ms"] = (seconds(after.ru_stime) - seconds(before.ru_stime)) * 1e3 / runs;
}

void passwordKey(benchmark::State& state) {
    const std::array<std::uint8_t, kSaltSize> salt{};
    measureDerivation(state, [&salt] {
        const velloquin::PasswordKey key(kPassword, salt, kDefaultCost);
        std::array<std::uint8_t, kKeySize> derived{};
        key.derive("benchmark", derived);
        benchmark::DoNotOptimize(derived.data());
    });
}

void libsodium(benchmark::State& state) {
    if (sodium_init() < 0) {
        throw std::runtime_error("libsodium could not start");
    }
    const std::array<std::uint8_t, kSaltSize> salt{};
    std::array<std::uint8_t, kKeySize> key{};
    measureDerivation(state, [&salt, &key] {
        if (crypto_pwhash(key.data(), key.size(), kPassword, sizeof kPassword - 1, salt.data(), kDefaultCost.passes,
                          std::size_t{kDefaultCost.memoryKiB} * 1024, crypto_pwhash_ALG_ARGON2ID13) != 0) {
            throw std::runtime_error("libsodium's Argon2id failed");
        }
        benchmark::DoNotOptimize(key.data());
    });
}

} // namespace

void registerDerivationBenchmarks() {
    benchmark::RegisterBenchmark("derivation/velloquin", passwordKey)->Iterations(10)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("derivation/libsodium", libsodium)->Iterations(10)->Unit(benchmark::kMillisecond);
}
