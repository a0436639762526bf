// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's encryption pass: 10,000 lines of 40 characters after one
// SetIVString, against the peers' CBC plus our radix-64 form for the same lines.
#include "Peers.h"
#include "Radix64.h"
#include "Registration.h"
#include "Twofish.h"

#include <benchmark/benchmark.h>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Direction;

constexpr std::size_t kLines = 10000;
constexpr std::size_t kLineLength = 40;
constexpr std::size_t kPaddedLength = 48;
constexpr std::uint8_t kKey[16] = {'V', 'e', 'l', 'l', 'o', 'q', 'u', 'i', 'n'};

std::vector<std::string> makeLines() {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < kLines; ++i) {
        std::string line(kLineLength, ' ');
        for (std::size_t j = 0; j < kLineLength; ++j) {
            line[j] = static_cast<char>('a' + (i * 7 + j * 13) % 26);
        }
        lines.push_back(line);
    }
    return lines;
}

void finish(benchmark::State& state) {
    // Counted as the padded bytes the cipher goes through, to compare with raw CBC.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLines * kPaddedLength));
}

void velloquinPass(benchmark::State& state) {
    const auto lines = makeLines();
    velloquin::TTwofish cipher;
    cipher.CipherMode = velloquin::TCipherMode::CBC;
    cipher.KeySize = velloquin::TKeySize::Small128;
    cipher.StringMode = velloquin::TStringMode::smEncode;
    cipher.SetKeyString("Velloquin");
    std::vector<std::string> out(kLines);
    for (auto _ : state) {
        cipher.SetIVString("password");
        for (std::size_t i = 0; i < kLines; ++i) {
            out[i] = cipher.EncryptString(lines[i]);
        }
        benchmark::DoNotOptimize(out.data());
    }
    finish(state);
}

// Pads one line into `block`, as the component does.
std::size_t pad(const std::string& line, std::uint8_t* block) {
    const std::size_t padding = 16 - line.size() % 16;
    std::memcpy(block, line.data(), line.size());
    std::memset(block + line.size(), static_cast<int>(padding), padding);
    return line.size() + padding;
}

template <typename EncryptCBC> void peerPass(benchmark::State& state, EncryptCBC&& encrypt) {
    const auto lines = makeLines();
    std::vector<std::string> out(kLines);
    std::string padded;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kLines; ++i) {
            padded.resize(lines[i].size() + 16);
            const std::size_t size = pad(lines[i], reinterpret_cast<std::uint8_t*>(padded.data()));
            padded.resize(size);
            encrypt(reinterpret_cast<std::uint8_t*>(padded.data()), size);
            out[i] = velloquin::Radix64Encode(padded);
        }
        benchmark::DoNotOptimize(out.data());
    }
    finish(state);
}

void gcryptPass(benchmark::State& state) {
    bench::GcryptTwofish cipher(kKey, GCRY_CIPHER_MODE_CBC);
    const std::uint8_t iv[16] = {};
    cipher.setIV(iv);
    peerPass(state, [&](std::uint8_t* data, std::size_t size) { cipher.run(Direction::Encrypt, data, size); });
}

void nettlePass(benchmark::State& state) {
    bench::NettleTwofish cipher(kKey);
    std::uint8_t iv[16] = {};
    peerPass(state, [&](std::uint8_t* data, std::size_t size) { cipher.cbc(Direction::Encrypt, iv, data, size); });
}

} // namespace

void registerLinePassBenchmarks() {
    benchmark::RegisterBenchmark("line pass/velloquin", velloquinPass);
    benchmark::RegisterBenchmark("line pass/libgcrypt", gcryptPass);
    benchmark::RegisterBenchmark("line pass/nettle", nettlePass);
}
