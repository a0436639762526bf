// SPDX-License-Identifier: GPL-3.0-or-later
#include "CarrierEmbedder.h"
#include "CarrierExtractor.h"
#include "HidingErrors.h"
#include "ProtectedFormat.h"
#include "ProtectedMarker.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace velloquin;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

const THidingSecrets kFirst{"Velloquin", "encryption pw", "first special pw"};
const THidingSecrets kSecond{"Velloquin", "other encryption pw", "second special pw"};

class ProtectedHiding : public testing::Test {
protected:
    void hide(const std::string& carrier, std::string_view text, const std::string& output,
              const THidingSecrets& secrets = kFirst, TEncryptionFormat format = TEncryptionFormat::Protected) {
        TCarrierEmbedder embedder;
        embedder.Format = format;
        embedder.HideText(path(carrier), text, path(output), secrets);
    }
    std::string extract(const std::string& carrier, const THidingSecrets& secrets = kFirst,
                        std::string_view decryptPassword = {}) {
        TCarrierExtractor extractor;
        extractor.Extract(path(carrier), path("extracted"), secrets,
                          decryptPassword.empty() ? secrets.password : decryptPassword);
        return readFile(m_folder / "extracted");
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    TemporaryFolder m_folder;
};

TEST_F(ProtectedHiding, TheLayoutIsCarrierMarkerLengthMessage) {
    writeFile(m_folder / "carrier", "carrier bytes");
    hide("carrier", "hidden", "out");
    const std::string out = readFile(m_folder / "out");
    const std::string marker = ProtectedCarrierMarker(kFirst.specialPassword);
    ASSERT_EQ(marker.size(), kProtectedMarkerSize);
    EXPECT_EQ(out.substr(0, 13), "carrier bytes");
    EXPECT_EQ(out.substr(13, kProtectedMarkerSize), marker);
    const std::size_t messageSize = protected_format::kHeaderSize + 6 + protected_format::kTagSize;
    EXPECT_EQ(out.substr(13 + kProtectedMarkerSize, 8),
              std::string(1, static_cast<char>(messageSize)) + std::string(7, '\0'));
    EXPECT_EQ(out.size(), 13 + kProtectedMarkerSize + 8 + messageSize);
    EXPECT_EQ(out.substr(13 + kProtectedMarkerSize + 8, 4), "\x89VLQ");
}

TEST_F(ProtectedHiding, EverySizeAtTheChunkEdgesComesBackExactly) {
    writeFile(m_folder / "carrier", test::randomBytes(5000, 1));
    constexpr std::size_t kChunk = protected_format::kChunkSize;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{17}, kChunk - 1, kChunk, kChunk + 1,
                                   std::size_t{3 * 1024 * 1024 + 3}}) {
        SCOPED_TRACE(size);
        // Bytes of every value, CR LF and lone CR included: a protected message is not split into lines.
        const std::string hidden = test::randomBytes(size, static_cast<std::uint32_t>(size)) + "\r\n\r";
        hide("carrier", hidden, "out");
        EXPECT_EQ(extract("out"), hidden);
    }
}

TEST_F(ProtectedHiding, TwoMessagesInOneCarrierComeBackEachExactly) {
    writeFile(m_folder / "carrier", test::randomBytes(3000, 2));
    hide("carrier", "the first message", "once");
    hide("once", "the second message", "twice", kSecond);
    EXPECT_EQ(extract("twice", kFirst), "the first message");
    EXPECT_EQ(extract("twice", kSecond), "the second message");
    EXPECT_THROW(hide("twice", "a third", "thrice"), EHidingError) << "the same special password again";
}

TEST_F(ProtectedHiding, AWrongPasswordOrAChangedCarrierWritesNothing) {
    writeFile(m_folder / "carrier", "carrier");
    hide("carrier", test::randomBytes(2 * protected_format::kChunkSize + 5, 4), "out");
    const std::string good = readFile(m_folder / "out");
    std::string flipped = good;
    flipped[flipped.size() - 20] ^= 1;
    std::string longer = good;
    longer[7 + kProtectedMarkerSize] += 1; // the length says one byte more than there is
    writeFile(m_folder / "flipped", flipped);
    writeFile(m_folder / "cut", good.substr(0, good.size() - 1));
    writeFile(m_folder / "longer", longer);
    writeFile(m_folder / "extracted", "keep me");
    for (const auto& [carrier, decryptPassword] :
         {std::pair{"out", "wrong"}, std::pair{"flipped", ""}, std::pair{"cut", ""}, std::pair{"longer", ""}}) {
        SCOPED_TRACE(carrier);
        try {
            extract(carrier, kFirst, decryptPassword);
            ADD_FAILURE() << "extracted";
        } catch (const EHidingError& error) {
            EXPECT_STREQ(error.what(), "Wrong password, or the file was changed.");
        }
        EXPECT_EQ(readFile(m_folder / "extracted"), "keep me");
    }
}

TEST_F(ProtectedHiding, EitherFormatsMessageUnderTheSameSpecialPasswordIsRefused) {
    // Extraction would find the older message's marker first and never the new message.
    writeFile(m_folder / "carrier", test::randomBytes(3000, 3));
    for (const auto& [older, newer] : {std::pair{TEncryptionFormat::Protected, TEncryptionFormat::Compatible},
                                       std::pair{TEncryptionFormat::Compatible, TEncryptionFormat::Protected}}) {
        SCOPED_TRACE(older == TEncryptionFormat::Protected ? "protected, then compatible"
                                                           : "compatible, then protected");
        hide("carrier", "the older message", "once", kFirst, older);
        writeFile(m_folder / "twice", "previous output");
        try {
            hide("once", "the newer message", "twice", kFirst, newer);
            ADD_FAILURE() << "hidden";
        } catch (const EHidingError& error) {
            EXPECT_STREQ(error.what(), "This carrier already holds a message hidden with this special password.");
        }
        EXPECT_EQ(readFile(m_folder / "twice"), "previous output");
        EXPECT_EQ(extract("once"), "the older message");
    }
}

TEST_F(ProtectedHiding, ACompatibleMessageIsStillFound) {
    writeFile(m_folder / "carrier", "carrier");
    TCarrierEmbedder embedder;
    embedder.HideText(path("carrier"), "old style", path("out"), kFirst);
    EXPECT_EQ(extract("out"), "old style");
}

} // namespace
