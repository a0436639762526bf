// SPDX-License-Identifier: GPL-3.0-or-later
// Buffers that held a key, a password or decrypted text are wiped before
// they are given back: no freed block may hold the secret afterwards.

#include "EditorPass.h"
#include "FreedMemoryWatch.h"
#include "HiddenLines.h"
#include "PrivateDesktopSession.h"
#include "ProgramCipher.h"
#include "SecretText.h"
#include "SecureWipe.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"
#include "StandardOutputSink.h"
#include "Twofish.h"
#include "WholeFile.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <new>
#include <string>

namespace {

using velloquin::TTwofish;
using velloquin::test::FreedMemoryWatch;

// Longer than any string keeps inside itself, so it always lives in a block.
const std::string kSecret = "SECRET-7f3a9c1e-the-plaintext-that-must-not-stay-behind-in-freed-memory";

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string utf16(const QString& text) {
    return {reinterpret_cast<const char*>(text.utf16()), static_cast<std::size_t>(text.size()) * 2};
}

TEST(FreedMemoryWatchTest, SeesABlockGivenBackUnwiped) {
    {
        const FreedMemoryWatch watch(kSecret);
        { const std::string copy = kSecret + "."; }
        EXPECT_TRUE(watch.seen()) << "operator delete";
    }
    if (FreedMemoryWatch::watchesFree()) {
        const FreedMemoryWatch watch(kSecret);
        { const QByteArray copy = QByteArray::fromStdString(kSecret).append('.'); }
        EXPECT_TRUE(watch.seen()) << "free";
    }
}

TEST(WipeTest, TheCipherWipesKeyScheduleAndChainWhenDestroyed) {
    const std::size_t size = sizeof(TTwofish);
    const std::align_val_t alignment{alignof(TTwofish)};
    auto* storage = static_cast<unsigned char*>(::operator new(size, alignment));
    auto* cipher = new (storage) TTwofish;
    cipher->CipherMode = velloquin::TCipherMode::CBC;
    cipher->SetKeyString("a cipher key of 32 bytes, for all");
    cipher->SetIVString("IV-of-16-bytes!!");
    cipher->EncryptString(kSecret);
    const std::string before(reinterpret_cast<const char*>(storage), size);
    cipher->~TTwofish();

    // What may stay is a few pointers and settings; a schedule is kilobytes.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < size; ++i) {
        kept += before[i] != 0 && storage[i] == static_cast<unsigned char>(before[i]);
    }
    ::operator delete(storage, alignment);
    EXPECT_LT(kept, 64U) << "of " << size << " bytes";
}

TEST(WipeTest, StringDecryptionLeavesNoPlaintextBehind) {
    for (const auto mode : {velloquin::TStringMode::smEncode, velloquin::TStringMode::smNormal}) {
        TTwofish cipher;
        cipher.StringMode = mode;
        velloquin::prepareProgramCipher(cipher, "Velloquin", "password");
        const std::string encrypted = cipher.EncryptString(kSecret);
        velloquin::prepareProgramCipher(cipher, "Velloquin", "password");
        const FreedMemoryWatch watch(kSecret);
        {
            std::string plain = cipher.DecryptString(encrypted);
            ASSERT_EQ(plain, kSecret);
            velloquin::secureWipe(plain.data(), plain.size());
        }
        EXPECT_FALSE(watch.seen()) << "string mode " << static_cast<int>(mode);
    }
}

TEST(WipeTest, HiddenLinesFedInPiecesLeaveNoLineBehind) {
    const std::string line = kSecret + kSecret + kSecret;
    const FreedMemoryWatch watch(kSecret);
    std::size_t receivedSize = 0;
    {
        velloquin::CrLfLineSplitter lines([&](std::string_view got) { receivedSize += got.size(); }, [] {});
        for (std::size_t i = 0; i < line.size(); i += 7) {
            lines.feed(std::string_view(line).substr(i, 7));
        }
        lines.feed("\r\n");
    }
    EXPECT_EQ(receivedSize, line.size());
    EXPECT_FALSE(watch.seen());
}

// The tool's hidden text read from standard input, and the extracted text it
// keeps for standard output: both grow, a piece at a time.
TEST(WipeTest, TheToolsGrowingTextsLeaveNoCopyBehind) {
    std::string many;
    for (int i = 0; i < 3000; ++i) {
        many += kSecret;
    }
    const std::string path = ::testing::TempDir() + "/wipe-test-text";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(many.data(), 1, many.size(), file);
        std::fclose(file);
    }
    {
        const FreedMemoryWatch watch(kSecret);
        {
            const velloquin::SecretString text = velloquin::cli::readWholeFile(path);
            EXPECT_EQ(text.size(), many.size());
        }
        EXPECT_FALSE(watch.seen()) << "reading";
    }
    std::remove(path.c_str());
    {
        const FreedMemoryWatch watch(kSecret);
        {
            velloquin::cli::TStandardOutputSink sink;
            for (int i = 0; i < 3000; ++i) {
                sink.write(kSecret);
            }
        }
        EXPECT_FALSE(watch.seen()) << "extracting";
    }
    velloquin::secureWipe(many.data(), many.size());
}

// The editor's passes, over lines that grow (so every reused buffer must grow
// too) and hold non-ASCII text (so they are converted on the way).
TEST(WipeTest, EditorPassesLeaveNoLineBehind) {
    QString text;
    for (int i = 1; i <= 12; ++i) {
        text += QString::fromStdString(kSecret).repeated(i) + (i % 2 == 0 ? QStringLiteral(" é ü") : QString()) + '\n';
    }
    TTwofish cipher;
    velloquin::prepareProgramCipher(cipher, "Velloquin", "password");
    QString encrypted;
    {
        const FreedMemoryWatch watch(kSecret);
        velloquin::ui::encryptLines(cipher, text, u'\n', [&](const QString& chunk) { encrypted += chunk; });
        EXPECT_FALSE(watch.seen()) << "encrypting";
    }
    velloquin::prepareProgramCipher(cipher, "Velloquin", "password");
    const std::string secretUtf16 = utf16(QString::fromStdString(kSecret));
    for (const std::string& pattern : {kSecret, secretUtf16}) {
        velloquin::prepareProgramCipher(cipher, "Velloquin", "password");
        const FreedMemoryWatch watch(pattern);
        QString decrypted = velloquin::ui::decryptLines(cipher, encrypted);
        EXPECT_EQ(decrypted, text);
        velloquin::settings::wipeSecret(decrypted);
        EXPECT_FALSE(watch.seen()) << (pattern == kSecret ? "decrypting, UTF-8" : "decrypting, UTF-16");
    }
    velloquin::settings::wipeSecret(text);
}

// The secret store's answer passes through the settings as text; the bytes
// on the wire belong to the keyring's libraries and are not looked at.
TEST(WipeTest, ASecretReadFromTheStoreLeavesNoCopyBehind) {
    if (!FreedMemoryWatch::watchesFree()) {
        GTEST_SKIP() << "strings of Qt are given back through free, which the sanitizers do not let us watch";
    }
    const velloquin::test::PrivateDesktopSession session{
        velloquin::test::PrivateDesktopSession::SecretService::Running};
    velloquin::settings::TSettingsStore store(velloquin::settings::TSecretFallback::None);
    const QString section = qText(velloquin::settings::kSection);
    const QString key = qText(velloquin::settings::kEncryptionPassword);
    store.WriteSetting(section, key, QString::fromStdString(kSecret));
    const std::string secretUtf16 = utf16(QString::fromStdString(kSecret));
    const FreedMemoryWatch watch(secretUtf16);
    {
        QString read = store.ReadSetting(section, key);
        EXPECT_EQ(read.toStdString(), kSecret);
        velloquin::settings::wipeSecret(read);
        velloquin::settings::wipeSecret(store.SettingValue);
    }
    EXPECT_FALSE(watch.seen());
}

} // namespace

int main(int argc, char** argv) {
    // The secret store answers through the application's event loop.
    const QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
