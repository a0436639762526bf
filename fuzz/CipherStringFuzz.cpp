// SPDX-License-Identifier: GPL-3.0-or-later
// The radix-64 text form and the string operations: decoding and decrypting
// any text fails cleanly or succeeds, and every key, IV, mode and text the
// fuzzer makes encrypts and decrypts back to itself.
#include "FuzzedCipher.h"
#include "Radix64.h"
#include "Twofish.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    fuzz::FuzzInput input(data, size);
    const auto settings = fuzz::FuzzedCipher::take(input, 156);
    const std::string_view text = input.rest();

    // Any text as radix-64: it decodes or is refused, and what decodes encodes
    // to a text that decodes to the same bytes.
    try {
        const std::string bytes = Radix64Decode(text);
        if (Radix64Decode(Radix64Encode(bytes)) != bytes) {
            fuzz::fail("radix-64 does not give its bytes back");
        }
    } catch (const std::exception&) {
    }

    // Any text as cipher text: it decrypts or is refused, never more.
    TTwofish decryptor;
    settings.setUp(decryptor);
    try {
        decryptor.DecryptString(text);
    } catch (const std::exception&) {
    }

    TTwofish encryptor;
    settings.setUp(encryptor);
    const std::string encrypted = encryptor.EncryptString(text);
    TTwofish roundTrip;
    settings.setUp(roundTrip);
    if (roundTrip.DecryptString(encrypted) != text) {
        fuzz::fail("EncryptString then DecryptString does not give the text back");
    }
    return 0;
}
