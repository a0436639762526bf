// SPDX-License-Identifier: GPL-3.0-or-later
#include "ArmouredTextDecryption.h"

#include "AtomicOutputFile.h"
#include "ProtectedText.h"
#include "RereadableInput.h"

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace velloquin::cli {

namespace {

// Standard output, a pipe or a device: what goes there cannot be taken back.
bool isWrittenInPlace(const std::string& path) {
    struct stat info {};
    return path == "-" || path == "/dev/stdout" ||
           (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode));
}

// Feeds the rest of `input` through `reader` and finishes it.
void readToEnd(RereadableInput& input, ProtectedTextReader& reader) {
    std::vector<char> chunk(1024 * 1024);
    while (const std::size_t got = input.read(chunk.data(), chunk.size())) {
        reader.write({chunk.data(), got});
    }
    reader.finish();
}

} // namespace

void decryptArmouredText(RereadableInput& input, std::string_view head, const std::string& outputPath,
                         std::string_view password, const protected_format::Argon2Cost& costLimit) {
    AtomicOutputFile output(outputPath == "-" ? "/dev/stdout" : outputPath);
    const auto writeOut = [&output](std::string_view plain) {
        output.write(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
    };
    if (!isWrittenInPlace(outputPath)) {
        ProtectedTextReader reader(password, writeOut, costLimit);
        reader.write(head);
        readToEnd(input, reader);
        output.commit();
        return;
    }
    input.keep(head);
    std::unique_ptr<StreamKeys> keys;
    {
        ProtectedTextReader check(
            password, [](std::string_view) {}, costLimit);
        check.write(head);
        readToEnd(input, check);
        keys = check.takeKeys();
    }
    input.rewind();
    // The keys the first pass derived: the derivation is the slow part, and it is paid once.
    ProtectedTextReader reader(std::move(keys), writeOut);
    readToEnd(input, reader);
    output.commit();
}

} // namespace velloquin::cli
