// SPDX-License-Identifier: GPL-3.0-or-later
// CBC and ECB over a 64 KiB buffer: our engine against libgcrypt and nettle.
#include "Peers.h"
#include "Registration.h"
#include "TwofishKeySchedule.h"
#include "TwofishModes.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace {

using bench::Direction;
using velloquin::TCipherMode;

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::uint8_t kKey[16] = {'V', 'e', 'l', 'l', 'o', 'q', 'u', 'i', 'n'};

std::vector<std::uint8_t> buffer() {
    return std::vector<std::uint8_t>(kBufferSize, 0x5A);
}

void finish(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void velloquinMode(benchmark::State& state, TCipherMode mode, Direction direction) {
    velloquin::twofish::KeySchedule schedule;
    velloquin::twofish::InitKey(schedule, velloquin::TKeySize::Small128, kKey, sizeof kKey);
    std::uint8_t chain[16] = {};
    auto data = buffer();
    for (auto _ : state) {
        if (direction == Direction::Encrypt) {
            velloquin::twofish::EncryptBlocks(mode, schedule, chain, data.data(), kBufferSize / 16);
        } else {
            velloquin::twofish::DecryptBlocks(mode, schedule, chain, data.data(), kBufferSize / 16);
        }
        benchmark::DoNotOptimize(data.data());
    }
    finish(state);
}

void gcryptMode(benchmark::State& state, int mode, Direction direction) {
    bench::GcryptTwofish cipher(kKey, mode);
    const std::uint8_t iv[16] = {};
    cipher.setIV(iv);
    auto data = buffer();
    for (auto _ : state) {
        cipher.run(direction, data.data(), data.size());
        benchmark::DoNotOptimize(data.data());
    }
    finish(state);
}

void nettleMode(benchmark::State& state, bool cbc, Direction direction) {
    bench::NettleTwofish cipher(kKey);
    std::uint8_t iv[16] = {};
    auto data = buffer();
    for (auto _ : state) {
        if (cbc) {
            cipher.cbc(direction, iv, data.data(), data.size());
        } else {
            cipher.ecb(direction, data.data(), data.size());
        }
        benchmark::DoNotOptimize(data.data());
    }
    finish(state);
}

} // namespace

// Names are "task/implementation": the report compares implementations within a task.
void registerBlockModeBenchmarks() {
    struct Task {
        const char* name;
        TCipherMode mode;
        int gcryptMode;
        Direction direction;
    };
    for (const Task& task : {Task{"CBC encrypt", TCipherMode::CBC, GCRY_CIPHER_MODE_CBC, Direction::Encrypt},
                             Task{"CBC decrypt", TCipherMode::CBC, GCRY_CIPHER_MODE_CBC, Direction::Decrypt},
                             Task{"ECB encrypt", TCipherMode::ECB, GCRY_CIPHER_MODE_ECB, Direction::Encrypt},
                             Task{"ECB decrypt", TCipherMode::ECB, GCRY_CIPHER_MODE_ECB, Direction::Decrypt}}) {
        const std::string name = task.name;
        const bool cbc = task.mode == TCipherMode::CBC;
        benchmark::RegisterBenchmark((name + "/velloquin").c_str(), velloquinMode, task.mode, task.direction);
        benchmark::RegisterBenchmark((name + "/libgcrypt").c_str(), gcryptMode, task.gcryptMode, task.direction);
        benchmark::RegisterBenchmark((name + "/nettle").c_str(), nettleMode, cbc, task.direction);
    }
}
