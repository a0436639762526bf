// SPDX-License-Identifier: GPL-3.0-or-later
#include "RatioReport.h"
#include "Registration.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    registerBlockModeBenchmarks();
    registerLinePassBenchmarks();
    registerFileBenchmarks();
    registerProtectedBenchmarks();
    registerIniBenchmarks();
    registerDerivationBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    bench::RatioReport report;
    benchmark::RunSpecifiedBenchmarks(&report);
    report.printRatios();
    benchmark::Shutdown();
    return 0;
}
