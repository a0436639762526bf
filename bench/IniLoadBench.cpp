// SPDX-License-Identifier: GPL-3.0-or-later
// Loading the INI storage file grows in proportion to its lines: each value
// line finds its name among its key's values through an index, not a walk.
#include "IniStore.h"
#include "Registration.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void loadIni(benchmark::State& state) {
    const auto lines = static_cast<std::size_t>(state.range(0));
    const std::string path = "/tmp/velloquin-bench-" + std::to_string(::getpid()) + ".ini";
    {
        std::ofstream file(path, std::ios::binary);
        file << "[MRU1\\Files]\r\n";
        for (std::size_t i = 0; i < lines; ++i) {
            file << "name" << i << "=value " << i << "\r\n";
        }
    }
    velloquin::TIniStore store;
    store.Path = path;
    for (auto _ : state) {
        store.Load();
    }
    std::remove(path.c_str());
    state.SetComplexityN(static_cast<std::int64_t>(lines));
}

} // namespace

void registerIniBenchmarks() {
    benchmark::RegisterBenchmark("IniLoad", loadIni)
        ->RangeMultiplier(2)
        ->Range(10000, 80000)
        ->Unit(benchmark::kMillisecond)
        ->Complexity(benchmark::oN);
}
