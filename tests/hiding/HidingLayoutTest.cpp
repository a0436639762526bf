// SPDX-License-Identifier: GPL-3.0-or-later
// The carrier file layout, byte for byte, and extraction giving back exactly
// the bytes hidden.

#include "CarrierExtractor.h"
#include "CarrierFiles.h"
#include "CarrierMarker.h"
#include "CipherErrors.h"
#include "HidingErrors.h"
#include "HidingSupport.h"
#include "TestSupport.h"

#include <algorithm>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velloquin;
using test::expectedCarrier;
using test::kSecrets;
using test::readFile;
using test::TemporaryFolder;
using test::writeFile;

using namespace std::string_literals;

namespace {

struct LayoutCase {
    const char* name;
    std::string carrier;
    std::string hidden;
    std::string specialPassword;
    std::size_t markerLength;
};

std::vector<LayoutCase> layoutCases() {
    std::string binary = test::randomBytes(20000, 4);
    binary += "\r\n\r\n\n\r\0\r"s;
    return {
        {"empty_carrier_marker_at_offset_0", "", "hello", "my special pw", 22},
        {"carrier_shorter_than_the_marker", "GIF", "hello", "my special pw", 22},
        {"special_password_of_10", "carrier", "x", "0123456789", 22},
        {"special_password_of_16", "carrier", "x", "0123456789abcdef", 43},
        {"special_password_of_32", "carrier", "x", std::string(32, 'p'), 64},
        {"empty_lines_stay_empty", test::randomBytes(3000, 1), "one\r\n\r\n\r\nfour", "my special pw", 22},
        {"final_line_break", "carrier", "line\r\n", "my special pw", 22},
        {"no_final_line_break", "carrier", "line", "my special pw", 22},
        {"lone_cr_and_lf_stay_in_their_line", "carrier", "a\nb\rc\r\nd", "my special pw", 22},
        {"nothing_hidden", "carrier", "", "my special pw", 22},
        {"binary_with_nul_cr_lf", test::randomBytes(100000, 2), binary, "my special pw", 22},
    };
}

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, CarrierMarkerAndLinesByteForByteAndBackAgain) {
    const LayoutCase& c = GetParam();
    const THidingSecrets secrets{kSecrets.key, kSecrets.password, c.specialPassword};
    TemporaryFolder folder;
    writeFile(folder / "carrier", c.carrier);
    writeFile(folder / "embed", c.hidden);
    TCarrierEmbedder().HideFile((folder / "carrier").string(), (folder / "embed").string(), (folder / "out").string(),
                                secrets);
    const std::string output = readFile(folder / "out");
    EXPECT_EQ(output, expectedCarrier(c.carrier, c.hidden, secrets));
    TTwofish cipher;
    EXPECT_EQ(CarrierMarker(cipher, secrets.key, secrets.password, secrets.specialPassword).size(), c.markerLength);

    const std::uint64_t size =
        TCarrierExtractor().Extract((folder / "out").string(), (folder / "back").string(), secrets, secrets.password);
    EXPECT_EQ(readFile(folder / "back"), c.hidden);
    EXPECT_EQ(size, c.hidden.size());
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"back", "carrier", "embed", "out"}));
}

INSTANTIATE_TEST_SUITE_P(Carriers, LayoutTest, testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Hiding, TextIsHiddenLikeAFileOfItsBytes) {
    TemporaryFolder folder;
    writeFile(folder / "carrier", "picture");
    const std::string text = "Grüße\r\nline two";
    TCarrierEmbedder().HideText((folder / "carrier").string(), text, (folder / "out").string(), kSecrets);
    EXPECT_EQ(readFile(folder / "out"), expectedCarrier("picture", text));
}

TEST(Hiding, AHiddenPartWithoutItsLastLineBreakReadsTheSame) {
    TemporaryFolder folder;
    std::string carrier = expectedCarrier("carrier", "one\r\ntwo");
    carrier.resize(carrier.size() - 2);
    writeFile(folder / "carrier", carrier);
    TCarrierExtractor().Extract((folder / "carrier").string(), (folder / "back").string(), kSecrets, "secret");
    EXPECT_EQ(readFile(folder / "back"), "one\r\ntwo");
}

TEST(Hiding, TheFirstMarkerWinsAlsoAcrossReadingChunks) {
    TemporaryFolder folder;
    TTwofish cipher;
    const std::string marker = CarrierMarker(cipher, kSecrets.key, kSecrets.password, kSecrets.specialPassword);
    // Around the scan's 4 MiB reading chunks, and twice in one carrier.
    for (const std::uint64_t offset : {0ULL, 4194300ULL, 4194304ULL - 22, 4194305ULL, 9000000ULL}) {
        std::string carrier(offset, 'c');
        carrier += marker + "in between" + marker + "after";
        writeFile(folder / "carrier", carrier);
        HidingInput input((folder / "carrier").string(), "carrier");
        EXPECT_EQ(TCarrierExtractor().FindMarker(input, marker), offset) << offset;
    }
}

TEST(Hiding, AMessageEndsWhereTheSameMarkerBeginsAgain) {
    // Two messages under one special password, as an older copy could write
    // them; with a 16-character password the second marker once decoded as
    // part of the first message's last line.
    for (const std::string special : {"my special pw", "0123456789abcdef"}) {
        const THidingSecrets secrets{kSecrets.key, kSecrets.password, special};
        TemporaryFolder folder;
        writeFile(folder / "carrier",
                  expectedCarrier(expectedCarrier("picture", "first\r\nmessage", secrets), "second", secrets));
        TCarrierExtractor().Extract((folder / "carrier").string(), (folder / "back").string(), secrets, "secret");
        EXPECT_EQ(readFile(folder / "back"), "first\r\nmessage") << special;
    }
}

TEST(Hiding, ACarrierHoldingAMessageUnderTheSameMarkerIsRefused) {
    TemporaryFolder folder;
    writeFile(folder / "carrier", expectedCarrier("picture", "first"));
    writeFile(folder / "out", "previous output");
    try {
        TCarrierEmbedder().HideText((folder / "carrier").string(), "second", (folder / "out").string(), kSecrets);
        ADD_FAILURE() << "no error";
    } catch (const EHidingError& error) {
        EXPECT_STREQ(error.what(), "This carrier already holds a message hidden with this special password.");
    }
    EXPECT_EQ(readFile(folder / "out"), "previous output");

    // Another special password makes another marker: that one is welcome.
    const THidingSecrets other{kSecrets.key, kSecrets.password, "another special pw"};
    TCarrierEmbedder().HideText((folder / "carrier").string(), "second", (folder / "out").string(), other);
    TCarrierExtractor().Extract((folder / "out").string(), (folder / "back").string(), other, "secret");
    EXPECT_EQ(readFile(folder / "back"), "second");
}

TEST(Hiding, TheScanProgressOnlyGrows) {
    // A long stretch before a compatible message: the carrier is scanned once
    // for both formats' markers, and the message's end is looked for after.
    TemporaryFolder folder;
    writeFile(folder / "carrier", expectedCarrier(test::randomBytes(300000, 5), "found at last"));
    std::vector<std::uint64_t> progress;
    TCarrierExtractor extractor;
    extractor.ScanChunkSize = 4096;
    extractor.OnProgress = [&](std::uint64_t done, std::uint64_t total) {
        progress.push_back(done);
        EXPECT_LE(done, total);
        return true;
    };
    extractor.Extract((folder / "carrier").string(), (folder / "back").string(), kSecrets, "secret");
    EXPECT_EQ(readFile(folder / "back"), "found at last");
    EXPECT_GT(progress.size(), 70U);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

TEST(Hiding, StepsAreNamedInTheirOrder) {
    TemporaryFolder folder;
    writeFile(folder / "carrier", "picture");
    std::vector<THidingStep> steps;
    TCarrierEmbedder embedder;
    embedder.OnStep = [&](THidingStep step) {
        steps.push_back(step);
    };
    embedder.HideText((folder / "carrier").string(), "text", (folder / "out").string(), kSecrets);
    EXPECT_EQ(steps, (std::vector{THidingStep::CarrierCopied, THidingStep::MessageWritten, THidingStep::Syncing,
                                  THidingStep::Closing}));

    steps.clear();
    TCarrierExtractor extractor;
    extractor.OnStep = [&](THidingStep step) {
        steps.push_back(step);
    };
    extractor.Extract((folder / "out").string(), (folder / "back").string(), kSecrets, "secret");
    EXPECT_EQ(steps, (std::vector{THidingStep::MarkerFound, THidingStep::Syncing}));
}

TEST(Hiding, CancelWhileDecryptingWritesNothing) {
    TemporaryFolder folder;
    std::string hidden;
    for (int line = 0; line < 100000; ++line) {
        hidden += "a line of the hidden message\r\n";
    }
    writeFile(folder / "carrier", expectedCarrier("picture", hidden));
    TCarrierExtractor extractor;
    bool decrypting = false;
    extractor.OnStep = [&](THidingStep step) {
        decrypting = decrypting || step == THidingStep::MarkerFound;
    };
    extractor.OnProgress = [&](std::uint64_t, std::uint64_t) {
        return !decrypting;
    };
    EXPECT_THROW(extractor.Extract((folder / "carrier").string(), (folder / "back").string(), kSecrets, "secret"),
                 EOperationCancelled);
    EXPECT_EQ(folder.fileNames(), std::vector<std::string>{"carrier"});
}

TEST(Hiding, CarriersBeyond4GiBAreScannedWhole) {
    TemporaryFolder folder;
    const std::string tail = test::expectedCarrier("", "past four gigabytes");
    constexpr std::uint64_t kOffset = (4ULL << 30) + 16;
    {
        std::ofstream carrier(folder / "carrier", std::ios::binary);
        carrier.seekp(static_cast<std::streamoff>(kOffset));
        carrier.write(tail.data(), static_cast<std::streamsize>(tail.size()));
    }
    TCarrierExtractor().Extract((folder / "carrier").string(), (folder / "back").string(), kSecrets, "secret");
    EXPECT_EQ(readFile(folder / "back"), "past four gigabytes");
}

TEST(Hiding, SameInputsGiveTheSameOutput) {
    TemporaryFolder folder;
    writeFile(folder / "carrier", test::randomBytes(5000, 9));
    for (const char* out : {"one", "two"}) {
        TCarrierEmbedder().HideText((folder / "carrier").string(), "text", (folder / out).string(), kSecrets);
    }
    EXPECT_EQ(readFile(folder / "one"), readFile(folder / "two"));
}

TEST(Hiding, FormatsPageExample) {
    const std::string page = readFile(VELLOQUIN_DOCS_DIR "/formats.md");
    const THidingSecrets secrets{"Velloquin", "secret", "open sesame!"};
    const std::string layout = expectedCarrier("GIF89a", "Meet at noon\r\n\r\nBring the key", secrets);
    TemporaryFolder folder;
    writeFile(folder / "carrier", "GIF89a");
    TCarrierEmbedder().HideText((folder / "carrier").string(), "Meet at noon\r\n\r\nBring the key",
                                (folder / "out").string(), secrets);
    ASSERT_EQ(readFile(folder / "out"), layout);
    std::string shown = layout;
    for (std::size_t at = shown.find("\r\n"); at != std::string::npos; at = shown.find("\r\n", at + 1)) {
        shown.replace(at, 2, "\n");
    }
    EXPECT_THAT(page, testing::HasSubstr("```\n" + shown + "```"));
}

} // namespace
