// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>

namespace bench {

// Prints the usual console table and keeps every figure, so that the ratios to
// the peers can be printed after the run.
class RatioReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    void printRatios() const;

private:
    // task -> implementation -> bytes per second
    std::map<std::string, std::map<std::string, double>> m_throughput;
    std::map<std::string, double> m_memory;
    // run -> wall time of one start, in milliseconds
    std::map<std::string, double> m_startup;
};

} // namespace bench
