// SPDX-License-Identifier: GPL-3.0-or-later
// The protected reader on any bytes, as a file or as a text, fed in two
// pieces split anywhere: it refuses with its own errors, hands on nothing for
// a stream it refuses at the first chunk, and accepts only a stream whose
// length is exactly what its chunks make. Its cost limit is tiny, so that a
// header asking for more is refused before any derivation and each input
// stays quick.
#include "FuzzInput.h"
#include "ProtectedFormat.h"
#include "ProtectedStream.h"

namespace {

using namespace velloquin;
using namespace velloquin::protected_format;

constexpr Argon2Cost kFuzzCostLimit{64, 2, 1};

std::size_t expectedSize(std::size_t plain) {
    const std::size_t chunks = plain == 0 ? 1 : (plain + kChunkSize - 1) / kChunkSize;
    return kHeaderSize + plain + chunks * kTagSize;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    const StreamUse use = input.byte() % 2 == 0 ? StreamUse::File : StreamUse::Text;
    const std::string_view password = input.shortString(16);
    const std::size_t split = input.byte() * 257u;
    const std::string_view stream = input.rest();

    std::string plain;
    ProtectedReader reader(
        password, use,
        [&plain](std::span<const std::uint8_t> bytes) {
            plain.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        },
        kFuzzCostLimit);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::size_t first = std::min(split, stream.size());
    try {
        reader.write({bytes, first});
        reader.write({bytes + first, stream.size() - first});
        reader.finish();
    } catch (const ECostAboveLimit& error) {
        if (reader.hasKey() || !plain.empty() || !exceedsLimit(error.cost(), kFuzzCostLimit)) {
            fuzz::fail("a cost within the limit was refused, or one above it derived");
        }
        return 0;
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
