// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velloquin::twofish {

// The code that runs the rounds on many independent blocks.
enum class Kernel {
    Portable, // plain C++, four blocks interleaved
    Avx2,     // sixteen blocks, S-box tables read with vector gathers
    Avx512,   // sixteen blocks, S-boxes in registers (VBMI), MDS with GFNI; constant time
};

// The fastest kernel the processor runs, unless VELLOQUIN_CIPHER_KERNEL
// (portable, avx2 or avx512) asks for another one it can run; read once.
Kernel activeKernel() noexcept;

} // namespace velloquin::twofish
