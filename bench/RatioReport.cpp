// SPDX-License-Identifier: GPL-3.0-or-later
#include "RatioReport.h"

#include <cstdio>

namespace bench {

namespace {

constexpr double kMB = 1e6;

const char* verdict(double ratio, double target) {
    return ratio >= target ? "met" : "NOT met";
}

} // namespace

void RatioReport::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.run_type != Run::RT_Iteration || run.error_occurred) {
            continue;
        }
        const std::string name = run.run_name.function_name;
        const auto slash = name.find('/');
        const std::string task = name.substr(0, slash);
        const std::string implementation = name.substr(slash + 1);
        if (task == "startup") {
            m_startup[implementation] = run.GetAdjustedRealTime();
            continue;
        }
        if (task == "memory") {
            for (const auto& [counter, value] : run.counters) {
                m_memory[counter] = value.value;
            }
            continue;
        }
        const auto bytes = run.counters.find("bytes_per_second");
        if (bytes != run.counters.end()) {
            m_throughput[task][implementation] = bytes->second.value;
        }
    }
}

void RatioReport::printRatios() const {
    std::printf("\nVelloquin against its peers (ratio = our throughput / the fastest peer's; 1.00 = as fast)\n");
    double rawCbcEncrypt = 0;
    double rawCbcDecrypt = 0;
    for (const auto& [task, figures] : m_throughput) {
        const auto ours = figures.find("velloquin");
        if (ours == figures.end()) {
            continue;
        }
        std::string bestPeer;
        double best = 0;
        for (const auto& [implementation, throughput] : figures) {
            if (implementation != "velloquin" && implementation != "cp" && throughput > best) {
                best = throughput;
                bestPeer = implementation;
            }
        }
        std::printf("  %-14s velloquin %8.1f MB/s", task.c_str(), ours->second / kMB);
        if (best > 0) {
            std::printf("   fastest peer %-9s %8.1f MB/s   ratio %.2f", bestPeer.c_str(), best / kMB,
                        ours->second / best);
        }
        if (const auto copy = figures.find("cp"); copy != figures.end()) {
            std::printf("   cp %8.1f MB/s", copy->second / kMB);
        }
        std::printf("\n");
        if (task == "CBC encrypt") {
            rawCbcEncrypt = ours->second;
        } else if (task == "CBC decrypt") {
            rawCbcDecrypt = ours->second;
        }
    }

    std::printf("\nTargets\n");
    const auto ratioTo = [&](const char* task, const char* against) -> double {
        const auto figures = m_throughput.find(task);
        const auto peers = m_throughput.find(against);
        if (figures == m_throughput.end() || peers == m_throughput.end()) {
            return 0;
        }
        double best = 0;
        for (const auto& [implementation, throughput] : peers->second) {
            if (implementation != "velloquin" && implementation != "cp") {
                best = std::max(best, throughput);
            }
        }
        const auto ours = figures->second.find("velloquin");
        return best > 0 && ours != figures->second.end() ? ours->second / best : 0;
    };
    for (const char* task : {"CBC encrypt", "CBC decrypt", "ECB encrypt", "ECB decrypt"}) {
        const double ratio = ratioTo(task, task);
        if (ratio > 0) {
            std::printf("  %-40s %.2f (target >= 1.00, %s)\n", (std::string(task) + " / fastest peer").c_str(), ratio,
                        verdict(ratio, 1.0));
        }
    }
    const auto ourFigure = [&](const char* task) {
        const auto figures = m_throughput.find(task);
        if (figures == m_throughput.end()) {
            return 0.0;
        }
        const auto ours = figures->second.find("velloquin");
        return ours == figures->second.end() ? 0.0 : ours->second;
    };
    const auto printAgainstRaw = [&](const char* task, double raw, const char* rawName, double target) {
        const double ours = ourFigure(task);
        if (ours > 0 && raw > 0) {
            std::printf("  %-40s %.2f (target >= %.2f, %s)\n", (std::string(task) + " / " + rawName).c_str(),
                        ours / raw, target, verdict(ours / raw, target));
        }
    };
    printAgainstRaw("line pass", rawCbcEncrypt, "raw CBC encrypt", 0.8);
    printAgainstRaw("file encrypt", rawCbcEncrypt, "raw CBC encrypt", 0.9);
    printAgainstRaw("file decrypt", rawCbcDecrypt, "raw CBC decrypt", 0.9);
    for (const char* task : {"file encrypt", "file decrypt"}) {
        const double ratio = ratioTo(task, task);
        if (ratio > 0) {
            std::printf("  %-40s %.2f (target > 1.00, %s)\n", (std::string(task) + " / gpg").c_str(), ratio,
                        ratio > 1.0 ? "met" : "NOT met");
        }
    }
    // Wall time is the inverse of throughput: our time over the peer's.
    if (const double ratio = ratioTo("file decrypt 1 GiB", "file decrypt 1 GiB"); ratio > 0) {
        std::printf("  %-40s %.2f (target <= 0.50, %s)\n", "file decrypt 1 GiB wall time / libgcrypt", 1.0 / ratio,
                    1.0 / ratio <= 0.5 ? "met" : "NOT met");
    }
    if (const auto gpg = m_startup.find("gpg --version"); gpg != m_startup.end()) {
        for (const auto& [run, time] : m_startup) {
            if (run != gpg->first) {
                const double ratio = time / gpg->second;
                std::printf("  %-40s %.2f (%.2f ms against %.2f ms; target <= 1.00, %s)\n",
                            (run + " / gpg --version").c_str(), ratio, time, gpg->second,
                            ratio <= 1.0 ? "met" : "NOT met");
            }
        }
    }
    if (const auto growth = m_memory.find("growth_KiB"); growth != m_memory.end()) {
        std::printf("  %-40s %.0f KiB (1 KiB file: %.0f KiB, 1 GiB file: %.0f KiB; target <= 2048 KiB, %s)\n",
                    "velloquin-cli peak memory growth", growth->second, m_memory.at("rss_1KiB_KiB"),
                    m_memory.at("rss_1GiB_KiB"), growth->second <= 2048 ? "met" : "NOT met");
    }
}

} // namespace bench
