// SPDX-License-Identifier: GPL-3.0-or-later
// An independent reader and writer of the protected format, made from
// docs/formats.md alone on another library (Botan 2: Argon2id, Twofish, GCM),
// against the program's own.
#include "InputFile.h"
#include "ProtectedFile.h"
#include "ProtectedText.h"
#include "TestSupport.h"

#include <botan/aead.h>
#include <botan/base64.h>
#include <botan/pwdhash.h>
#include <botan/system_rng.h>
#include <gtest/gtest.h>

using velloquin::test::readFile;
using velloquin::test::TemporaryFolder;
using velloquin::test::writeFile;

namespace {

namespace peer {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kHeader = 40;
constexpr std::size_t kChunk = 65536;
constexpr std::size_t kTag = 16;

std::uint32_t little32(const Bytes& bytes, std::size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

Bytes nonce(std::uint64_t index, bool last) {
    Bytes n(12, 0);
    for (int i = 0; i < 8; ++i) {
        n[10 - i] = static_cast<std::uint8_t>(index >> (8 * i));
    }
    n[11] = last ? 1 : 0;
    return n;
}

Botan::secure_vector<std::uint8_t> key(const std::string& password, const Bytes& header) {
    const auto argon2 = Botan::PasswordHashFamily::create_or_throw("Argon2id")
                            ->from_params(little32(header, 12), little32(header, 16), little32(header, 20));
    Botan::secure_vector<std::uint8_t> out(32);
    argon2->derive_key(out.data(), out.size(), password.data(), password.size(), header.data() + 24, 16);
    return out;
}

// Throws on anything that does not verify.
std::string decrypt(const Bytes& file, const std::string& password) {
    const Bytes header(file.begin(), file.begin() + kHeader);
    const Bytes magic = {0x89, 'V', 'L', 'Q', 0x0D, 0x0A, 0x1A, 0x0A};
    if (!std::equal(magic.begin(), magic.end(), header.begin()) || header[8] != 1 || header[9] != 1) {
        throw std::runtime_error("not a protected file");
    }
    const auto gcm = Botan::AEAD_Mode::create_or_throw("Twofish/GCM", Botan::DECRYPTION);
    gcm->set_key(key(password, header));
    std::string plain;
    std::size_t at = kHeader;
    for (std::uint64_t index = 0;; ++index) {
        const std::size_t left = file.size() - at;
        const bool last = left <= kChunk + kTag;
        const std::size_t size = last ? left : kChunk + kTag;
        gcm->set_associated_data(header.data(), header.size());
        gcm->start(nonce(index, last));
        Botan::secure_vector<std::uint8_t> chunk(file.begin() + static_cast<long>(at),
                                                 file.begin() + static_cast<long>(at + size));
        gcm->finish(chunk);
        plain.append(chunk.begin(), chunk.end());
        at += size;
        if (last) {
            return plain;
        }
    }
}

Bytes encrypt(const std::string& plain, const std::string& password) {
    Bytes header = {0x89, 'V', 'L', 'Q', 0x0D, 0x0A, 0x1A, 0x0A, 1, 1, 0, 0};
    for (const std::uint32_t value : {2048u, 2u, 1u}) {
        for (int i = 0; i < 4; ++i) {
            header.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }
    const auto salt = Botan::system_rng().random_vec(16);
    header.insert(header.end(), salt.begin(), salt.end());
    const auto gcm = Botan::AEAD_Mode::create_or_throw("Twofish/GCM", Botan::ENCRYPTION);
    gcm->set_key(key(password, header));
    Bytes file = header;
    const std::size_t chunks = plain.empty() ? 1 : (plain.size() + kChunk - 1) / kChunk;
    for (std::size_t index = 0; index < chunks; ++index) {
        const std::string part = plain.substr(index * kChunk, kChunk);
        gcm->set_associated_data(header.data(), header.size());
        gcm->start(nonce(index, index + 1 == chunks));
        Botan::secure_vector<std::uint8_t> chunk(part.begin(), part.end());
        gcm->finish(chunk);
        file.insert(file.end(), chunk.begin(), chunk.end());
    }
    return file;
}

} // namespace peer

peer::Bytes bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

constexpr std::size_t kSizes[] = {0, 1, 16, 65535, 65536, 65537, 2 * 65536 + 100};

TEST(ProtectedPeer, APeerReadsWhatTheProgramWrites) {
    TemporaryFolder folder;
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::string plain = velloquin::test::randomBytes(size, static_cast<std::uint32_t>(size + 1));
        writeFile(folder / "plain", plain);
        velloquin::encryptProtectedFile((folder / "plain").string(), (folder / "sealed").string(), "pässword", nullptr,
                                        {1024, 1, 1});
        EXPECT_EQ(peer::decrypt(bytesOf(readFile(folder / "sealed")), "pässword"), plain);
    }
}

TEST(ProtectedPeer, TheProgramReadsWhatAPeerWrites) {
    TemporaryFolder folder;
    for (const std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::string plain = velloquin::test::randomBytes(size, static_cast<std::uint32_t>(size + 2));
        const peer::Bytes sealed = peer::encrypt(plain, "pässword");
        writeFile(folder / "sealed", std::string(sealed.begin(), sealed.end()));
        velloquin::InputFile input((folder / "sealed").string());
        ASSERT_TRUE(velloquin::startsProtected(input));
        velloquin::decryptProtectedFile(input, (folder / "back").string(), "pässword", nullptr);
        EXPECT_EQ(readFile(folder / "back"), plain);
    }
}

TEST(ProtectedPeer, TheArmourIsStandardBase64OfAStream) {
    const std::string armoured = velloquin::encryptProtectedText("line one\r\nline two", "pw", {1024, 1, 1});
    const std::string begin = "-----BEGIN VELLOQUIN PROTECTED TEXT-----\r\n";
    const std::string end = "\r\n-----END VELLOQUIN PROTECTED TEXT-----";
    ASSERT_TRUE(armoured.starts_with(begin) && armoured.ends_with(end));
    std::string body = armoured.substr(begin.size(), armoured.size() - begin.size() - end.size());
    std::erase(body, '\r');
    std::erase(body, '\n');
    const auto stream = Botan::base64_decode(body);
    EXPECT_EQ(peer::decrypt({stream.begin(), stream.end()}, "pw"), "line one\r\nline two");
}

} // namespace
