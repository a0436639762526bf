// SPDX-License-Identifier: GPL-3.0-or-later
// With the AVX-512 kernel active, no block of the protected format and no
// step of its key schedule reads a key-dependent table: short texts, whose
// blocks are all single or tail blocks, as much as whole files.
#include "InputFile.h"
#include "ProtectedFile.h"
#include "ProtectedText.h"
#include "TablePathCount.h"
#include "TestSupport.h"
#include "TwofishKernel.h"

#include <gtest/gtest.h>

using namespace velloquin;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

constexpr protected_format::Argon2Cost kTestCost{1024, 1, 1};

class ProtectedTablePath : public testing::Test {
protected:
    void SetUp() override {
        if (twofish::activeKernel() != twofish::Kernel::Avx512) {
            GTEST_SKIP() << "the AVX-512 kernel is not active";
        }
    }
};

TEST_F(ProtectedTablePath, TextsOfEveryShortLengthStayOffTheTables) {
    const std::uint64_t before = twofish::TablePathCalls();
    for (const std::size_t length : {0, 1, 15, 16, 17, 255, 257, 70000}) {
        const std::string plain = test::randomBytes(length, static_cast<unsigned>(length));
        const std::string armoured = encryptProtectedText(plain, "pw", kTestCost);
        const SecretString back = decryptProtectedText(armoured, "pw");
        EXPECT_EQ(std::string_view(back), plain);
    }
    EXPECT_EQ(twofish::TablePathCalls(), before);
}

TEST_F(ProtectedTablePath, FilesStayOffTheTables) {
    TemporaryFolder folder;
    const std::string plain = test::randomBytes(protected_format::kChunkSize * 2 + 17, 5);
    writeFile(folder / "plain", plain);
    const std::uint64_t before = twofish::TablePathCalls();
    encryptProtectedFile((folder / "plain").string(), (folder / "sealed").string(), "pw", nullptr, kTestCost);
    {
        InputFile input((folder / "sealed").string());
        decryptProtectedFile(input, (folder / "back").string(), "pw", nullptr);
    }
    EXPECT_EQ(twofish::TablePathCalls(), before);
    EXPECT_EQ(readFile(folder / "back"), plain);
}

} // namespace
