// SPDX-License-Identifier: GPL-3.0-or-later
// With the AVX-512 kernel active, hiding a message in the protected format and
// finding it again reads no key-dependent table: a hidden message is short,
// so all its blocks would otherwise be tail blocks. The user here has no
// compatible secrets; given them, hiding and extraction also look for the
// compatible format's marker, which that format makes through the tables.
#include "CarrierEmbedder.h"
#include "CarrierExtractor.h"
#include "TablePathCount.h"
#include "TestSupport.h"
#include "TwofishKernel.h"

#include <gtest/gtest.h>

using namespace velloquin;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

TEST(HidingTablePath, AProtectedHiddenMessageStaysOffTheTables) {
    if (twofish::activeKernel() != twofish::Kernel::Avx512) {
        GTEST_SKIP() << "the AVX-512 kernel is not active";
    }
    TemporaryFolder folder;
    writeFile(folder / "carrier", test::randomBytes(3000, 2));
    const THidingSecrets secrets{{}, {}, "special pw", "protected pw"};
    const std::uint64_t before = twofish::TablePathCalls();
    TCarrierEmbedder embedder;
    embedder.Format = TEncryptionFormat::Protected;
    embedder.HideText((folder / "carrier").string(), "a short hidden message", (folder / "out").string(), secrets);
    TCarrierExtractor extractor;
    extractor.Extract((folder / "out").string(), (folder / "extracted").string(), secrets, {});
    EXPECT_EQ(twofish::TablePathCalls(), before);
    EXPECT_EQ(readFile(folder / "extracted"), "a short hidden message");
}

} // namespace
