// SPDX-License-Identifier: GPL-3.0-or-later
// The protected reader on any bytes, fed in two pieces split anywhere: it
// refuses with its own errors, hands on nothing for a stream it refuses at
// the first chunk, and accepts only a stream whose length is exactly what
// its chunks make. Headers that ask for more than a small cost are only
// parsed, so that each input stays quick.
#include "FuzzInput.h"
#include "ProtectedFormat.h"
#include "ProtectedStream.h"

namespace {

using namespace velloquin;
using namespace velloquin::protected_format;

constexpr std::uint32_t kMaxFuzzedMemoryKiB = 64;
constexpr std::uint32_t kMaxFuzzedPasses = 2;

bool cheap(std::string_view stream) {
    if (stream.size() < kHeaderSize) {
        return true;
    }
    try {
        const Header header = parseHeader(std::span<const std::uint8_t, kHeaderSize>(
            reinterpret_cast<const std::uint8_t*>(stream.data()), kHeaderSize));
        return header.cost.memoryKiB <= kMaxFuzzedMemoryKiB && header.cost.passes <= kMaxFuzzedPasses;
    } catch (const EProtectedFormatError&) {
        return true; // refused before any derivation
    }
}

std::size_t expectedSize(std::size_t plain) {
    const std::size_t chunks = plain == 0 ? 1 : (plain + kChunkSize - 1) / kChunkSize;
    return kHeaderSize + plain + chunks * kTagSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const std::string_view password = input.shortString(16);
    const std::size_t split = input.byte() * 257u;
    const std::string_view stream = input.rest();
    if (!cheap(stream)) {
        return 0;
    }

    std::string plain;
    ProtectedReader reader(password, [&plain](std::span<const std::uint8_t> bytes) {
        plain.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::size_t first = std::min(split, stream.size());
    try {
        reader.write({bytes, first});
        reader.write({bytes + first, stream.size() - first});
        reader.finish();
    } catch (const EProtectedFormatError&) {
        if (plain.size() % kChunkSize != 0) {
            fuzz::fail("a refused stream handed on part of a chunk");
        }
        return 0;
    }
    if (stream.size() != expectedSize(plain.size())) {
        fuzz::fail("a stream was accepted whose length its chunks do not make");
    }

    return 0;
}
