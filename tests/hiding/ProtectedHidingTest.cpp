// SPDX-License-Identifier: GPL-3.0-or-later
#include "CarrierEmbedder.h"
#include "CarrierExtractor.h"
#include "HidingErrors.h"
#include "InputFile.h"
#include "PasswordKey.h"
#include "ProtectedFile.h"
#include "ProtectedFormat.h"
#include "ProtectedMarker.h"
#include "StreamKeys.h"
#include "TestSupport.h"
#include "TwofishGcm.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <vector>

using namespace velloquin;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

const THidingSecrets kFirst{"Velloquin", "encryption pw", "first special pw", "first protected pw"};
const THidingSecrets kSecond{"Velloquin", "other encryption pw", "second special pw", "second protected pw"};

class ProtectedHiding : public testing::Test {
protected:
    void hide(const std::string& carrier, std::string_view text, const std::string& output,
              const THidingSecrets& secrets = kFirst, TEncryptionFormat format = TEncryptionFormat::Protected) {
        TCarrierEmbedder embedder;
        embedder.Format = format;
        embedder.HideText(path(carrier), text, path(output), secrets);
    }
    std::string extract(const std::string& carrier, const THidingSecrets& secrets = kFirst) {
        TCarrierExtractor extractor;
        extractor.Extract(path(carrier), path("extracted"), secrets, secrets.password);
        return readFile(m_folder / "extracted");
    }
    std::string path(const std::string& name) const { return (m_folder / name).string(); }

    TemporaryFolder m_folder;
};

TEST_F(ProtectedHiding, AfterTheMarkerNothingIsInClear) {
    writeFile(m_folder / "carrier", "carrier bytes");
    hide("carrier", "hidden", "out");
    hide("carrier", "hidden", "again");
    const std::string out = readFile(m_folder / "out");
    const std::string again = readFile(m_folder / "again");
    const std::string marker = ProtectedCarrierMarker(kFirst.specialPassword, kFirst.protectedPassword);
    ASSERT_EQ(marker.size(), kProtectedMarkerSize);
    EXPECT_EQ(out.substr(0, 13), "carrier bytes");
    EXPECT_EQ(out.substr(13, kProtectedMarkerSize), marker);
    const std::size_t messageSize = protected_format::kHiddenHeaderSize + 6 + protected_format::kTagSize;
    ASSERT_EQ(out.size(), 13 + kProtectedMarkerSize + kProtectedLengthSize + messageSize);
    ASSERT_EQ(again.size(), out.size());

    const std::string after = out.substr(13 + kProtectedMarkerSize);
    const std::string afterAgain = again.substr(13 + kProtectedMarkerSize);
    EXPECT_EQ(after.find("\x89VLQ"), std::string::npos) << "no magic";
    const std::string defaultCost("\0\0\1\0\3\0\0\0", 8);
    EXPECT_EQ(after.find(defaultCost), std::string::npos) << "no cost";
    EXPECT_NE(after.substr(0, 8), std::string(1, static_cast<char>(messageSize)) + std::string(7, '\0'))
        << "the length is masked";
    // Two hidings of one message share no field: bytes agree only by chance.
    std::size_t equal = 0;
    for (std::size_t i = 0; i < after.size(); ++i) {
        equal += after[i] == afterAgain[i] ? 1 : 0;
    }
    EXPECT_LT(equal, 6u) << "of " << after.size() << " bytes";
    EXPECT_NE(after.substr(0, 8), afterAgain.substr(0, 8));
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
    // The message's password also makes its marker: with another one the
    // message is not found; with the right one, changed bytes do not verify.
    THidingSecrets otherPassword = kFirst;
    otherPassword.protectedPassword = "another protected pw";
    struct Case {
        const char* carrier;
        THidingSecrets secrets;
        const char* refusal;
    };
    for (const auto& c : {Case{"out", otherPassword, "No hidden message found in "},
                          Case{"flipped", kFirst, "Wrong password, or the file was changed."},
                          Case{"cut", kFirst, "Wrong password, or the file was changed."},
                          Case{"longer", kFirst, "Wrong password, or the file was changed."}}) {
        SCOPED_TRACE(c.carrier);
        try {
            extract(c.carrier, c.secrets);
            ADD_FAILURE() << "extracted";
        } catch (const EHidingError& error) {
            EXPECT_THAT(error.what(), testing::StartsWith(c.refusal));
        }
        EXPECT_EQ(readFile(m_folder / "extracted"), "keep me");
    }
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The marker shows in every carrier. When the special password is also the
// password, a file whose salt is the marker's must still not open with it.
TEST_F(ProtectedHiding, TheMarkerOpensNoFile) {
    using namespace protected_format;
    const std::string password = "one password for both";
    const std::string marker = ProtectedCarrierMarker(password, password);
    Header header;
    header.cost = kProtectedMarkerCost;
    std::copy(kProtectedMarkerSalt.begin(), kProtectedMarkerSalt.end(), header.salt.begin());
    std::copy(marker.begin(), marker.end(), header.commitment.begin());
    const auto headerBytes = serializeHeader(header);
    std::string associated(1, static_cast<char>(StreamUse::File));
    associated.append(headerBytes.begin(), headerBytes.end());
    const TwofishGcm gcm(std::span<const std::uint8_t, kKeySize>(bytesOf(marker).first<kKeySize>()));
    std::string chunk(6 + kTagSize, '\0');
    gcm.seal(chunkNonce(0, true), bytesOf(associated), bytesOf("forged"),
             reinterpret_cast<std::uint8_t*>(chunk.data()));
    writeFile(m_folder / "forged", std::string(headerBytes.begin(), headerBytes.end()) + chunk);

    InputFile forged(path("forged"));
    EXPECT_THROW(decryptProtectedFile(forged, path("opened"), password, nullptr), EVerificationFailed);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "opened"));
    const StreamKeys fileKeys(PasswordKey(password, header.salt, header.cost));
    EXPECT_FALSE(std::equal(marker.begin(), marker.end(), fileKeys.chunkKey().begin()));
    EXPECT_FALSE(std::equal(marker.begin(), marker.end(), fileKeys.commitment().begin()));
}

// A protected file under the encryption password, laid after a carrier's
// marker in a hidden message's shape, with its length masked right: only the
// use its chunks were sealed for tells it apart, and that is enough.
TEST_F(ProtectedHiding, AFileSplicedAfterTheMarkerIsRefused) {
    using namespace protected_format;
    writeFile(m_folder / "plain", "a file's bytes");
    encryptProtectedFile(path("plain"), path("sealed"), kFirst.protectedPassword, nullptr, kHiddenMessageCost);
    const std::string file = readFile(m_folder / "sealed");
    const std::string_view saltAndCommitment = std::string_view(file).substr(kHeaderSize - kHiddenHeaderSize);
    const Header header = parseHeader(bytesOf(file).first<kHeaderSize>());
    const StreamKeys keys(PasswordKey(kFirst.protectedPassword, header.salt, header.cost));
    const std::uint64_t masked = keys.maskLength(saltAndCommitment.size());
    std::string length(kProtectedLengthSize, '\0');
    for (std::size_t i = 0; i < kProtectedLengthSize; ++i) {
        length[i] = static_cast<char>(masked >> (8 * i));
    }
    writeFile(m_folder / "spliced", "carrier" +
                                        ProtectedCarrierMarker(kFirst.specialPassword, kFirst.protectedPassword) +
                                        length + std::string(saltAndCommitment));
    writeFile(m_folder / "extracted", "keep me");
    try {
        extract("spliced");
        ADD_FAILURE() << "extracted";
    } catch (const EHidingError& error) {
        EXPECT_STREQ(error.what(), "Wrong password, or the file was changed.");
    }
    EXPECT_EQ(readFile(m_folder / "extracted"), "keep me");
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

// Each format's secrets are asked for only when the carrier needs them: a
// protected message is read with no cipher key at hand, and a caller may
// refuse a layout it does not take.
TEST_F(ProtectedHiding, SecretsAreAskedForOnlyWhenNeeded) {
    writeFile(m_folder / "carrier", "carrier");
    const THidingSecrets protectedOnly{{}, {}, kFirst.specialPassword, "protected pw"};
    hide("carrier", "new style", "protected", protectedOnly);
    TCarrierEmbedder compatible;
    compatible.HideText(path("carrier"), "old style", path("compatible"), kFirst);

    std::vector<TEncryptionFormat> asked;
    TCarrierExtractor extractor;
    extractor.SecretsFor = [&](TEncryptionFormat format) {
        asked.push_back(format);
        if (format == TEncryptionFormat::Protected) {
            return TLayoutSecrets{protectedOnly, {}};
        }
        return TLayoutSecrets{kFirst, kFirst.password};
    };
    const THidingSecrets specialOnly{{}, {}, kFirst.specialPassword};
    extractor.Extract(path("protected"), path("from protected"), specialOnly, {});
    EXPECT_EQ(readFile(m_folder / "from protected"), "new style");
    EXPECT_EQ(asked, std::vector{TEncryptionFormat::Protected});
    asked.clear();
    // Asked once for the marker, once more for the lines' password.
    extractor.Extract(path("compatible"), path("from compatible"), specialOnly, {});
    EXPECT_EQ(readFile(m_folder / "from compatible"), "old style");
    EXPECT_EQ(asked, (std::vector{TEncryptionFormat::Protected, TEncryptionFormat::Compatible,
                                  TEncryptionFormat::Compatible}));
    asked.clear();
    // Given up front, both markers are looked for at once and nothing is asked
    // but the lines' password of the compatible message found.
    extractor.Extract(path("protected"), path("again"), protectedOnly, {});
    EXPECT_TRUE(asked.empty());

    extractor.SecretsFor = [](TEncryptionFormat) -> TLayoutSecrets {
        throw EHidingError("not this layout");
    };
    EXPECT_THROW(extractor.Extract(path("compatible"), path("refused"), specialOnly, {}), EHidingError);
    EXPECT_FALSE(std::filesystem::exists(m_folder / "refused"));
}

// The compatible marker gives the special password away to whoever knows the
// compatible password, which a file whose start is known gives away. The
// protected marker must not be found with it: only with the protected
// password too.
TEST_F(ProtectedHiding, TheSpecialPasswordAloneFindsNoProtectedMessage) {
    writeFile(m_folder / "carrier", test::randomBytes(4000, 5));
    hide("carrier", "the secret", "out");
    const std::string out = readFile(m_folder / "out");

    // Earlier builds derived the marker from the special password alone.
    const std::span<const std::uint8_t, protected_format::kSaltSize> salt(
        reinterpret_cast<const std::uint8_t*>(kProtectedMarkerSalt.data()), protected_format::kSaltSize);
    std::string specialOnlyMarker(kProtectedMarkerSize, '\0');
    PasswordKey(kFirst.specialPassword, salt, protected_format::kHiddenMessageCost)
        .derive("Velloquin protected v2 hidden message marker",
                {reinterpret_cast<std::uint8_t*>(specialOnlyMarker.data()), specialOnlyMarker.size()});
    EXPECT_EQ(out.find(specialOnlyMarker), std::string::npos);

    // Everything the compatible format can give away: its key, its password
    // and the special password.
    THidingSecrets compatibleOnly = kFirst;
    compatibleOnly.protectedPassword = {};
    THidingSecrets specialAsProtected = compatibleOnly;
    specialAsProtected.protectedPassword = kFirst.specialPassword;
    for (const auto& secrets : {compatibleOnly, specialAsProtected}) {
        EXPECT_THROW(extract("out", secrets), EMessageNotFound);
    }
    EXPECT_EQ(extract("out", kFirst), "the secret");
}

} // namespace
