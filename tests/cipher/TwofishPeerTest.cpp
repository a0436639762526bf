// SPDX-License-Identifier: GPL-3.0-or-later
// Agreement with two independent Twofish implementations, on random keys and
// data: nettle for the block cipher at all three key lengths (libgcrypt has no
// 192-bit Twofish), libgcrypt for the chaining modes.
#include "TestSupport.h"
#include "Twofish.h"
#include "TwofishKeySchedule.h"

#include <gcrypt.h>
#include <gtest/gtest.h>
#include <nettle/twofish.h>

using namespace velloquin;
using velloquin::test::randomBytes;
using velloquin::test::toHex;

namespace {

const auto* asBytes(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

TEST(NettleAgreement, BlocksMatchForEveryKeyLength) {
    struct Case {
        TKeySize keySize;
        std::size_t keyBytes;
    };
    for (const Case c : {Case{TKeySize::Small128, 16}, Case{TKeySize::Med192, 24}, Case{TKeySize::Large256, 32}}) {
        for (std::uint32_t seed = 0; seed < 50; ++seed) {
            const std::string key = randomBytes(c.keyBytes, seed);
            // 37 blocks: two groups for the 16-block path, then the 4-block and the single-block ones.
            const std::string plain = randomBytes(16 * 37, seed + 1000);

            twofish_ctx peer;
            twofish_set_key(&peer, key.size(), asBytes(key));
            std::string expected(plain.size(), '\0');
            twofish_encrypt(&peer, plain.size(), reinterpret_cast<std::uint8_t*>(expected.data()), asBytes(plain));

            // ECB through the component exercises the multi-block path too.
            TTwofish cipher;
            cipher.KeySize = c.keySize;
            cipher.StringMode = TStringMode::smNormal;
            cipher.SetKeyString(key);
            const std::string ours = cipher.EncryptString(plain).substr(0, plain.size());
            ASSERT_EQ(toHex(ours), toHex(expected)) << "key bytes " << c.keyBytes << ", seed " << seed;
            ASSERT_EQ(toHex(cipher.DecryptString(cipher.EncryptString(plain))), toHex(plain));
        }
    }
}

struct ModeCase {
    TCipherMode mode;
    int gcryptMode;
    const char* name;
};

void PrintTo(const ModeCase& mode, std::ostream* out) {
    *out << mode.name;
}

class LibgcryptAgreement : public testing::TestWithParam<ModeCase> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gcry_check_version(nullptr)); }
};

// Same key, IV and padded plaintext: the component and libgcrypt must produce
// the same bytes, and the component must decrypt libgcrypt's output.
TEST_P(LibgcryptAgreement, ChainingModesMatch) {
    const ModeCase mode = GetParam();
    for (const int keyBits : {128, 256}) {
        // Short texts, and two that go through the wide kernels in several
        // batches of 256 blocks, the last one partial.
        for (std::uint32_t seed = 0; seed < 22; ++seed) {
            const std::size_t size = seed < 20 ? seed * 97 % 1000 + 1 : 16 * (seed == 20 ? 529 : 300) + seed % 16;
            const std::string key = randomBytes(static_cast<std::size_t>(keyBits) / 8, seed);
            const std::string iv = randomBytes(16, seed + 100);
            const std::string plain = randomBytes(size, seed + 200);

            TTwofish cipher;
            cipher.CipherMode = mode.mode;
            cipher.KeySize = keyBits == 128 ? TKeySize::Small128 : TKeySize::Large256;
            cipher.StringMode = TStringMode::smNormal;
            cipher.SetKeyString(key);
            cipher.SetIVString(iv);
            const std::string ours = cipher.EncryptString(plain);

            const std::size_t padding = 16 - plain.size() % 16;
            std::string expected = plain + std::string(padding, static_cast<char>(padding));
            gcry_cipher_hd_t handle = nullptr;
            ASSERT_EQ(gcry_cipher_open(&handle, keyBits == 128 ? GCRY_CIPHER_TWOFISH128 : GCRY_CIPHER_TWOFISH,
                                       mode.gcryptMode, 0),
                      0);
            gcry_cipher_setkey(handle, key.data(), key.size());
            if (mode.mode != TCipherMode::ECB) {
                gcry_cipher_setiv(handle, iv.data(), iv.size());
            }
            ASSERT_EQ(gcry_cipher_encrypt(handle, expected.data(), expected.size(), nullptr, 0), 0);
            gcry_cipher_close(handle);

            ASSERT_EQ(toHex(ours), toHex(expected)) << mode.name << ", " << keyBits << " bits, seed " << seed;
            cipher.SetIVString(iv);
            ASSERT_EQ(toHex(cipher.DecryptString(expected)), toHex(plain));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LibgcryptAgreement,
                         testing::Values(ModeCase{TCipherMode::ECB, GCRY_CIPHER_MODE_ECB, "ECB"},
                                         ModeCase{TCipherMode::CBC, GCRY_CIPHER_MODE_CBC, "CBC"},
                                         ModeCase{TCipherMode::CFB, GCRY_CIPHER_MODE_CFB, "CFB"},
                                         ModeCase{TCipherMode::OFB, GCRY_CIPHER_MODE_OFB, "OFB"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
