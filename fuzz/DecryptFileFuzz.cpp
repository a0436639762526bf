// SPDX-License-Identifier: GPL-3.0-or-later
// File decryption of any bytes: either an error and no output file, or an
// output that encrypts back to exactly the input.
#include "FuzzedCipher.h"
#include "Twofish.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    fuzz::FuzzInput input(data, size);
    const auto settings = fuzz::FuzzedCipher::take(input, 32);
    const std::string_view contents = input.rest();

    const std::string encryptedPath = fuzz::writeScratchFile("input.bin", contents);
    const std::string plainPath = fuzz::scratchFolder() + "/plain.bin";
    ::unlink(plainPath.c_str());
    TTwofish decryptor;
    settings.setUp(decryptor);
    try {
        decryptor.DecryptFile(encryptedPath, plainPath);
    } catch (const std::exception&) {
        if (::access(plainPath.c_str(), F_OK) == 0) {
            fuzz::fail("a refused file left an output behind");
        }
        return 0;
    }

    const std::string reencryptedPath = fuzz::scratchFolder() + "/reencrypted.bin";
    TTwofish encryptor;
    settings.setUp(encryptor);
    encryptor.EncryptFile(plainPath, reencryptedPath);
    if (readFile(reencryptedPath) != contents) {
        fuzz::fail("the decrypted file does not encrypt back to its input");
    }
    return 0;
}
