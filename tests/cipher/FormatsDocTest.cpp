// SPDX-License-Identifier: GPL-3.0-or-later
// The examples in docs/formats.md must be what the program produces.
#include "Radix64.h"
#include "TestSupport.h"
#include "Twofish.h"

#include <algorithm>
#include <cctype>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace velloquin;
using testing::HasSubstr;

namespace {

// These fixed settings produce the examples printed on the page. Changing any of them changes the
// expected text, and the page would have to follow.
struct WindowCipher : TTwofish {
    WindowCipher() {
        CipherMode = TCipherMode::CBC;
        KeySize = TKeySize::Small128;
        StringMode = TStringMode::smEncode;
        SetKeyString("Velloquin");
        SetIVString("secret");
    }
};

class FormatsPage : public testing::Test {
protected:
    // The page is read again for every test from the configured docs folder.
    const std::string m_page = test::readFile(VELLOQUIN_DOCS_DIR "/formats.md");
};

TEST_F(FormatsPage, FileExample) {
    WindowCipher cipher;
    // With smNormal the result is shown as bytes, turned here into lowercase hex to match the
    // page's code block.
    cipher.StringMode = TStringMode::smNormal;
    const std::string bytes = cipher.EncryptString("Hello, world");
    std::string hex = test::toHex(bytes);
    std::transform(hex.begin(), hex.end(), hex.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_THAT(m_page, HasSubstr("```\n" + hex + "\n```"));
}

TEST_F(FormatsPage, TextFormExamples) {
    EXPECT_THAT(m_page, HasSubstr("```\n" + std::string(Radix64Alphabet) + "\n```"));
    // Each input and its encoding must each appear as the start of a backquoted table cell.
    for (const char* bytes : {"a", "ab", "abc", "abcd"}) {
        EXPECT_THAT(m_page, HasSubstr("| `" + std::string(bytes) + "` ")) << bytes;
        EXPECT_THAT(m_page, HasSubstr("| `" + Radix64Encode(bytes) + "` ")) << bytes;
    }
}

TEST_F(FormatsPage, LineChainingExample) {
    WindowCipher cipher;
    // One cipher encrypts all three strings in order, so the empty and third results depend on the
    // chain left by the earlier ones.
    const std::string first = cipher.EncryptString("Attack at dawn");
    const std::string empty = cipher.EncryptString("");
    const std::string third = cipher.EncryptString("Bring coffee");
    EXPECT_THAT(m_page, HasSubstr("```\n" + first + "\n" + empty + "\n" + third + "\n```"));

    // A fresh cipher starts the chain anew, so decrypting the third line alone must not give its
    // plain text; this shows the chain carries over.
    WindowCipher fresh;
    EXPECT_NE(fresh.DecryptString(third), "Bring coffee");
}

} // namespace
