// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace velloquin {

class InputFile;

// Called now and then with the input bytes done and the input's size (0 when
// unknown); returning false stops with EOperationCancelled and no output.
using ProtectedProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

// Encrypts a file into the protected format. A regular output appears, synced,
// only when the whole input is done.
void encryptProtectedFile(const std::string& inputPath, const std::string& outputPath, std::string_view password,
                          const ProtectedProgress& progress,
                          const protected_format::Argon2Cost& cost = protected_format::kDefaultCost);

// Decrypts a protected file. A regular output appears only when every chunk
// verified; to a pipe, a device or standard output only verified chunks are
// written, and the first that does not verify stops with EVerificationFailed.
// A file that asks for a cost above `costLimit` is refused with
// ECostAboveLimit, before any derivation and with nothing written.
void decryptProtectedFile(InputFile& input, const std::string& outputPath, std::string_view password,
                          const ProtectedProgress& progress,
                          const protected_format::Argon2Cost& costLimit = protected_format::kDefaultCostLimit);

// True when the next bytes of `input` are the protected format's magic; reads
// nothing away.
bool startsProtected(InputFile& input);

} // namespace velloquin
