// SPDX-License-Identifier: GPL-3.0-or-later
// What sits around the chunks: keys drawn one per use, the header's key
// commitment, the stream bound to its use, and the cost a header may ask for.
#include "InputFile.h"
#include "PasswordKey.h"
#include "ProtectedFile.h"
#include "ProtectedStream.h"
#include "ProtectedText.h"
#include "StreamKeys.h"
#include "TestSupport.h"
#include "TwofishGcm.h"

#include <gtest/gtest.h>
#include <sodium.h>

using namespace velloquin;
using namespace velloquin::protected_format;
using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

constexpr Argon2Cost kTestCost{1024, 1, 1};

using Bytes = std::string;

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes seal(std::string_view plain, StreamUse use, std::string_view password = "pw", Argon2Cost cost = kTestCost) {
    Bytes out;
    ProtectedWriter writer(
        password, use, [&out](std::span<const std::uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); }, cost);
    writer.write(bytesOf(plain));
    writer.finish();
    return out;
}

Bytes open(std::string_view sealed, StreamUse use, std::string_view password = "pw",
           const Argon2Cost& limit = kDefaultCostLimit) {
    Bytes out;
    ProtectedReader reader(
        password, use, [&out](std::span<const std::uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); }, limit);
    reader.write(bytesOf(sealed));
    reader.finish();
    return out;
}

// The same salt, commitment and chunks under the other header shape: what
// someone who moves a stream from one use to another can build.
Bytes reshaped(const Bytes& sealed, StreamUse from, StreamUse to, const Argon2Cost& cost) {
    const bool fromHidden = from == StreamUse::HiddenMessage;
    const bool toHidden = to == StreamUse::HiddenMessage;
    if (fromHidden == toHidden) {
        return sealed;
    }
    if (toHidden) {
        return sealed.substr(kHeaderSize - kHiddenHeaderSize);
    }
    Header header;
    header.cost = cost;
    std::copy_n(sealed.begin(), kSaltSize, header.salt.begin());
    std::copy_n(sealed.begin() + kSaltSize, kCommitmentSize, header.commitment.begin());
    const auto bytes = serializeHeader(header);
    return Bytes(bytes.begin(), bytes.end()) + sealed.substr(kHiddenHeaderSize);
}

TEST(ProtectedKeys, EveryUseHasItsOwnBytes) {
    const std::array<std::uint8_t, kSaltSize> salt{1, 2, 3};
    const PasswordKey source("pw", salt, kTestCost);
    const StreamKeys keys(source);
    std::array<std::uint8_t, 32> marker{};
    source.derive("Velloquin protected v2 hidden marker of two passwords", marker);
    EXPECT_NE(keys.chunkKey(), keys.commitment());
    EXPECT_NE(marker, keys.chunkKey());
    EXPECT_NE(marker, keys.commitment());
}

// A carrier stores no cost: every hidden message ever written was found and
// opened with this one, whatever the cost of new files and texts becomes.
TEST(ProtectedKeys, TheHiddenLayoutsCostIsFrozen) {
    EXPECT_EQ(kHiddenMessageCost, (Argon2Cost{64 * 1024, 3, 1}));
    const auto discard = [](std::span<const std::uint8_t>) {
    };
    EXPECT_THROW(ProtectedWriter(prepareKey("pw", kTestCost), StreamUse::HiddenMessage, discard),
                 std::invalid_argument);
    const auto header = parseHiddenHeader(std::array<std::uint8_t, kHiddenHeaderSize>{});
    EXPECT_EQ(header.cost, kHiddenMessageCost);
}

// A stream whose chunks all verify under the key its password gives, but
// whose header commits to another key, as a stream crafted to open under two
// passwords must: refused as soon as the header is in, before any chunk.
TEST(ProtectedKeys, ACommitmentThatIsNotTheKeysIsRefusedBeforeAnyChunk) {
    PreparedKey prepared = prepareKey("pw", kTestCost);
    const StreamKeys other(PasswordKey("another pw", prepared.header.salt, kTestCost));
    prepared.header.commitment = other.commitment();
    const auto header = serializeHeader(prepared.header);
    Bytes associated(1, static_cast<char>(StreamUse::Text));
    associated.append(header.begin(), header.end());
    const TwofishGcm gcm(prepared.keys->chunkKey());
    Bytes chunk(5 + kTagSize, '\0');
    gcm.seal(chunkNonce(0, true), bytesOf(associated), bytesOf("hello"), reinterpret_cast<std::uint8_t*>(chunk.data()));
    const Bytes crafted = Bytes(header.begin(), header.end()) + chunk;

    Bytes handedOn;
    ProtectedReader reader("pw", StreamUse::Text,
                           [&](std::span<const std::uint8_t> bytes) { handedOn.append(bytes.begin(), bytes.end()); });
    EXPECT_THROW(reader.write(bytesOf(std::string_view(crafted).substr(0, kHeaderSize))), EVerificationFailed);
    EXPECT_EQ(handedOn, "");

    prepared.header.commitment = prepared.keys->commitment();
    const auto honest = serializeHeader(prepared.header);
    EXPECT_THROW(open(crafted, StreamUse::Text, "another pw"), EVerificationFailed) << "the other password";
    EXPECT_THROW(open(Bytes(honest.begin(), honest.end()) + chunk, StreamUse::Text), EVerificationFailed)
        << "the honest commitment does not make the chunks verify: they were sealed under the other header";
}

// A stream verifies only in the use it was written for, even with its header
// reshaped to the other use's layout.
TEST(ProtectedKeys, AStreamMovedToAnotherUseIsRefused) {
    const StreamUse uses[] = {StreamUse::File, StreamUse::Text, StreamUse::HiddenMessage};
    for (const StreamUse written : uses) {
        // A hidden message has no cost field: it is always the hidden layout's own.
        const Argon2Cost cost = written == StreamUse::HiddenMessage ? kHiddenMessageCost : kTestCost;
        const Bytes sealed = seal("moved", written, "pw", cost);
        EXPECT_EQ(open(sealed, written), "moved");
        for (const StreamUse read : uses) {
            if (read == written) {
                continue;
            }
            SCOPED_TRACE(std::to_string(static_cast<int>(written)) + " read as " +
                         std::to_string(static_cast<int>(read)));
            EXPECT_THROW(open(reshaped(sealed, written, read, cost), read), EVerificationFailed);
        }
    }
}

TEST(ProtectedKeys, AFileArmouredIsNotAText) {
    const Bytes file = seal("a file's bytes", StreamUse::File);
    std::string base64(sodium_base64_ENCODED_LEN(file.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(base64.data(), base64.size(), reinterpret_cast<const unsigned char*>(file.data()), file.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    base64.resize(base64.size() - 1);
    std::string armoured(kProtectedTextBegin);
    for (std::size_t at = 0; at < base64.size(); at += kArmourLineLength) {
        armoured += "\n" + base64.substr(at, kArmourLineLength);
    }
    armoured += "\n" + std::string(kProtectedTextEnd);
    EXPECT_THROW(decryptProtectedText(armoured, "pw"), EVerificationFailed);
}

Bytes withCost(Bytes sealed, std::uint32_t memoryKiB, std::uint32_t passes) {
    for (int i = 0; i < 4; ++i) {
        sealed[12 + i] = static_cast<char>(memoryKiB >> (8 * i));
        sealed[16 + i] = static_cast<char>(passes >> (8 * i));
    }
    return sealed;
}

// A cost above the limit is refused as soon as the header is in: were it
// derived, 4 GiB and 64 passes would take minutes and more memory than a
// test machine has.
TEST(ProtectedCostLimit, ACostAboveTheLimitIsRefusedBeforeAnyDerivation) {
    const Bytes sealed = seal("x", StreamUse::File);
    struct Case {
        Argon2Cost cost;
        const char* says;
    };
    const Case cases[] = {
        {{kMaxMemoryKiB, kMaxPasses, 1}, "asks for 4096 MiB and 64 passes"},
        {{kDefaultCostLimit.memoryKiB + 1, 1, 1}, "asks for 257 MiB and 1 pass "},
        {{1024, kDefaultCostLimit.passes + 1, 1}, "asks for 1 MiB and 9 passes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        ProtectedReader reader("pw", StreamUse::File, [](std::span<const std::uint8_t>) {});
        const Bytes header = withCost(sealed, c.cost.memoryKiB, c.cost.passes).substr(0, kHeaderSize);
        try {
            reader.write(bytesOf(header));
            ADD_FAILURE() << "accepted";
        } catch (const ECostAboveLimit& error) {
            EXPECT_EQ(error.cost(), c.cost);
            const std::string message = error.what();
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_NE(message.find("more than the 256 MiB and 8 passes"), std::string::npos) << message;
            EXPECT_NE(message.find("--accept-cost"), std::string::npos) << message;
        }
        EXPECT_FALSE(reader.hasKey());
    }
}

// The same limit guards files, texts and the cost a reader is told to accept.
TEST(ProtectedCostLimit, ACostUpToTheGivenLimitIsRead) {
    const Argon2Cost overLimit{1024, kDefaultCostLimit.passes + 1, 1};
    EXPECT_FALSE(exceedsLimit(kDefaultCostLimit, kDefaultCostLimit));
    EXPECT_TRUE(exceedsLimit(overLimit, kDefaultCostLimit));
    EXPECT_TRUE(exceedsLimit(kDefaultCostLimit, kDefaultCost) && !exceedsLimit(kDefaultCost, kDefaultCostLimit));

    TemporaryFolder folder;
    writeFile(folder / "plain", "plain bytes");
    encryptProtectedFile((folder / "plain").string(), (folder / "sealed").string(), "pw", nullptr, overLimit);
    InputFile refused((folder / "sealed").string());
    EXPECT_THROW(decryptProtectedFile(refused, (folder / "back").string(), "pw", nullptr), ECostAboveLimit);
    EXPECT_FALSE(std::filesystem::exists(folder / "back"));
    InputFile accepted((folder / "sealed").string());
    decryptProtectedFile(accepted, (folder / "back").string(), "pw", nullptr, overLimit);
    EXPECT_EQ(readFile(folder / "back"), "plain bytes");

    const std::string armoured = encryptProtectedText("plain text", "pw", overLimit);
    EXPECT_THROW(decryptProtectedText(armoured, "pw"), ECostAboveLimit);
    EXPECT_EQ(decryptProtectedText(armoured, "pw", overLimit), SecretString("plain text"));
}

TEST(ProtectedVersions, APreReleaseStreamIsRefusedWithItsReason) {
    Bytes sealed = seal("x", StreamUse::File);
    sealed[8] = 1;
    try {
        open(sealed, StreamUse::File);
        ADD_FAILURE() << "read";
    } catch (const EVerificationFailed&) {
        ADD_FAILURE() << "a key was derived";
    } catch (const EProtectedFormatError& error) {
        EXPECT_NE(std::string(error.what()).find("development version"), std::string::npos) << error.what();
    }
}

} // namespace
