// SPDX-License-Identifier: GPL-3.0-or-later
// The carrier scan and the extraction. The scan must find the first
// occurrence of any marker in any carrier, across chunk borders of any size,
// exactly where a plain search does; extraction from any carrier either
// fails cleanly or gives back a message.
#include "CarrierExtractor.h"
#include "CarrierFiles.h"
#include "FuzzInput.h"

#include <exception>
#include <optional>

namespace {

// The secrets of the seed carriers: the hiding tests' own.
constexpr velloquin::THidingSecrets kSecrets{"Velloquin", "secret", "my special pw"};

// Keeps the message in memory; the extraction's all-or-nothing is checked by the tests.
class StringSink : public velloquin::THidingSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    void commit() override {}
    std::string text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    fuzz::FuzzInput input(data, size);
    const std::size_t chunkSize = 1 + input.byte() % 64;
    std::string_view marker = input.shortString(48);
    if (marker.empty()) {
        marker = "m";
    }
    const std::string_view carrierBytes = input.rest();
    const std::string carrierPath = fuzz::writeScratchFile("carrier.bin", carrierBytes);

    TCarrierExtractor extractor;
    extractor.ScanChunkSize = chunkSize;
    HidingInput carrier(carrierPath, "carrier");
    const std::optional<std::uint64_t> found = extractor.FindMarker(carrier, marker);
    const std::size_t expected = carrierBytes.find(marker);
    const std::optional<std::uint64_t> wanted =
        expected == std::string_view::npos ? std::nullopt : std::optional<std::uint64_t>(expected);
    if (found != wanted) {
        fuzz::fail("the scan and a plain search disagree");
    }

    StringSink sink;
    try {
        extractor.Extract(carrierPath, sink, kSecrets, kSecrets.password);
    } catch (const std::exception&) {
    }
    return 0;
}
