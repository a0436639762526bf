// File decryption of any bytes: either an error and no output file, or an
// output that encrypts back to exactly the input.
#include "FuzzInput.h"
#include "Twofish.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void setUp(velloquin::TTwofish& cipher, std::uint8_t mode, std::string_view key, std::string_view iv) {
    cipher.CipherMode = static_cast<velloquin::TCipherMode>(mode & 3);
    cipher.SetKeyString(key);
    cipher.SetIVString(iv);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    fuzz::FuzzInput input(data, size);
    const std::uint8_t mode = input.byte();
    std::string_view key = input.shortString(32);
    if (key.empty()) {
        key = "Velloquin";
    }
    const std::string_view iv = input.shortString(16);
    const std::string_view contents = input.rest();

    const std::string encryptedPath = fuzz::writeScratchFile("input.bin", contents);
    const std::string plainPath = fuzz::scratchFolder() + "/plain.bin";
    ::unlink(plainPath.c_str());
    TTwofish decryptor;
    setUp(decryptor, mode, key, iv);
    try {
        decryptor.DecryptFile(encryptedPath, plainPath);
    } catch (const std::exception&) {
        if (::access(plainPath.c_str(), F_OK) == 0) {
            fail("a refused file left an output behind");
        }
        return 0;
    }

    const std::string reencryptedPath = fuzz::scratchFolder() + "/reencrypted.bin";
    TTwofish encryptor;
    setUp(encryptor, mode, key, iv);
    encryptor.EncryptFile(plainPath, reencryptedPath);
    if (readFile(reencryptedPath) != contents) {
        fail("the decrypted file does not encrypt back to its input");
    }
    return 0;
}
