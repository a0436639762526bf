// The radix-64 text form and the string operations: decoding and decrypting
// any text fails cleanly or succeeds, and every key, IV, mode and text the
// fuzzer makes encrypts and decrypts back to itself.
#include "FuzzInput.h"
#include "Radix64.h"
#include "Twofish.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

[[noreturn]] void fail(const char* what) {
    std::fputs(what, stderr);
    std::fputc('\n', stderr);
    std::abort();
}

void setUp(velloquin::TTwofish& cipher, std::uint8_t settings, std::string_view key, std::string_view iv) {
    cipher.CipherMode = static_cast<velloquin::TCipherMode>(settings & 3);
    cipher.KeySize = static_cast<velloquin::TKeySize>((settings >> 2) % 3);
    cipher.StringMode = static_cast<velloquin::TStringMode>((settings >> 4) & 1);
    cipher.SetKeyString(key);
    cipher.SetIVString(iv);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    fuzz::FuzzInput input(data, size);
    const std::uint8_t settings = input.byte();
    std::string_view key = input.shortString(156);
    if (key.empty()) {
        key = "Velloquin";
    }
    const std::string_view iv = input.shortString(40);
    const std::string_view text = input.rest();

    // Any text as radix-64: it decodes or is refused, and what decodes encodes
    // to a text that decodes to the same bytes.
    try {
        const std::string bytes = Radix64Decode(text);
        if (Radix64Decode(Radix64Encode(bytes)) != bytes) {
            fail("radix-64 does not give its bytes back");
        }
    } catch (const std::exception&) {
    }

    // Any text as cipher text: it decrypts or is refused, never more.
    TTwofish decryptor;
    setUp(decryptor, settings, key, iv);
    try {
        decryptor.DecryptString(text);
    } catch (const std::exception&) {
    }

    TTwofish encryptor;
    setUp(encryptor, settings, key, iv);
    const std::string encrypted = encryptor.EncryptString(text);
    TTwofish roundTrip;
    setUp(roundTrip, settings, key, iv);
    if (roundTrip.DecryptString(encrypted) != text) {
        fail("EncryptString then DecryptString does not give the text back");
    }
    return 0;
}
