// SPDX-License-Identifier: GPL-3.0-or-later
#include "TwofishKernel.h"

#include "TwofishVbmi.h"
#include "TwofishWide.h"

#include <cstdlib>
#include <string_view>

namespace velloquin::twofish {

namespace {

Kernel chooseKernel() noexcept {
    const Kernel best = vbmi::Available() ? Kernel::Avx512 : wide::Available() ? Kernel::Avx2 : Kernel::Portable;
    // For tests and measurements: every path can be forced where it runs.
    const char* forced = std::getenv("VELLOQUIN_CIPHER_KERNEL");
    if (forced == nullptr) {
        return best;
    }
    const std::string_view name(forced);
    if (name == "portable") {
        return Kernel::Portable;
    }
    if (name == "avx2" && wide::Available()) {
        return Kernel::Avx2;
    }
    return best;
}

} // namespace

Kernel activeKernel() noexcept {
    static const Kernel kernel = chooseKernel();
    return kernel;
}

} // namespace velloquin::twofish
