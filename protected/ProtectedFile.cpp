// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectedFile.h"

#include "AtomicOutputFile.h"
#include "FileErrors.h"
#include "InputFile.h"
#include "ProtectedStream.h"
#include "SecureWipe.h"

#include <memory>

namespace velloquin {

namespace {

// Reads in pieces as large as a batch, so each read feeds both cores.
constexpr std::size_t kReadSize = kChunksPerBatch * protected_format::kChunkSize;

void report(const ProtectedProgress& progress, std::uint64_t done, std::uint64_t total) {
    if (progress && !progress(done, total)) {
        throw EOperationCancelled("Twofish: Operation cancelled");
    }
}

template <typename Stream> void pump(InputFile& input, Stream& stream, const ProtectedProgress& progress) {
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadSize);
    const WipeOnExit wipeBuffer(buffer.get(), kReadSize);
    const std::uint64_t total = input.regularSize().value_or(0);
    std::uint64_t done = 0;
    report(progress, done, total);
    while (const std::size_t count = input.read(buffer.get(), kReadSize)) {
        stream.write({buffer.get(), count});
        done += count;
        report(progress, done, total);
    }
    stream.finish();
}

} // namespace

void encryptProtectedFile(const std::string& inputPath, const std::string& outputPath, std::string_view password,
                          const ProtectedProgress& progress, const protected_format::Argon2Cost& cost) {
    InputFile input(inputPath);
    AtomicOutputFile output(outputPath, &input, BackgroundWriter::PageCache::BypassWhenPossible);
    ProtectedWriter writer(
        password, protected_format::StreamUse::File,
        [&output](std::span<const std::uint8_t> bytes) { output.write(bytes.data(), bytes.size()); }, cost);
    pump(input, writer, progress);
    output.commit();
}

void decryptProtectedFile(InputFile& input, const std::string& outputPath, std::string_view password,
                          const ProtectedProgress& progress, const protected_format::Argon2Cost& costLimit) {
    AtomicOutputFile output(outputPath, &input, BackgroundWriter::PageCache::BypassWhenPossible);
    ProtectedReader reader(
        password, protected_format::StreamUse::File,
        [&output](std::span<const std::uint8_t> bytes) { output.write(bytes.data(), bytes.size()); }, costLimit);
    pump(input, reader, progress);
    output.commit();
}

bool startsProtected(InputFile& input) {
    std::array<std::uint8_t, protected_format::kMagic.size()> start{};
    const std::size_t got = input.peek(start.data(), start.size());
    return protected_format::startsWithMagic(std::span(start.data(), got));
}

} // namespace velloquin
