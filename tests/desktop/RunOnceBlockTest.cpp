// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line block between a later start and the running copy.

#include "RunOnceBlock.h"

#include <gtest/gtest.h>

using namespace velloquin;
using namespace std::string_literals;

namespace {

// An encoded block is each argument followed by a zero byte, then one more zero byte that closes
// the block; decoding it gives the same three arguments back, so the block here ends in "--x",
// zero, zero.
TEST(RunOnceBlock, LayoutAndReadingBack) {
    const auto block = EncodeRunOnceBlock({"/usr/bin/velloquin", "notes.txt", "--x"});
    ASSERT_TRUE(block);
    EXPECT_EQ(*block, "/usr/bin/velloquin\0notes.txt\0--x\0\0"s);
    EXPECT_EQ(DecodeRunOnceBlock(*block), (std::vector<std::string>{"/usr/bin/velloquin", "notes.txt", "--x"}));
}

// With that layout, one argument of kRunOnceBlockSize - 2 characters, plus its zero and the
// closing zero, fills exactly kRunOnceBlockSize bytes and is accepted. One character more needs
// one byte too many and is refused.
TEST(RunOnceBlock, OversizedCommandLinesAreRefused) {
    EXPECT_TRUE(EncodeRunOnceBlock({std::string(kRunOnceBlockSize - 2, 'a')}));
    EXPECT_FALSE(EncodeRunOnceBlock({std::string(kRunOnceBlockSize - 1, 'a')}));
}

TEST(RunOnceBlock, IncompleteAndOddBlocks) {
    struct Case {
        std::string received;
        std::optional<std::vector<std::string>> arguments;
    };
    // A block without its closing double zero ("", "program", "program" plus one zero) is
    // incomplete and decodes to nothing. A lone zero is a complete block with no arguments. Bytes
    // after the first double zero are not read.
    for (const Case& c : {Case{"", std::nullopt}, Case{"program", std::nullopt}, Case{"program\0"s, std::nullopt},
                          Case{"\0"s, std::vector<std::string>{}},
                          Case{"program\0\0ignored\0\0"s, std::vector<std::string>{"program"}}}) {
        // The received text holds zero bytes, so the failing case is named by its length: 0, 7, 8,
        // 1 or 18.
        EXPECT_EQ(DecodeRunOnceBlock(c.received), c.arguments) << c.received.size();
    }
}

} // namespace
