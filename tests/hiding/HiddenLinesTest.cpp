// SPDX-License-Identifier: GPL-3.0-or-later
// Splitting at CR LF only, whatever the pieces the bytes arrive in.

#include "HiddenLines.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <utility>

using namespace velloquin;

namespace {

TEST(CrLfLineSplitter, EveryPieceSizeGivesTheSameLines) {
    const std::string bytes = "a\r\nb\rc\nd\r\n\r\n" + velloquin::test::randomBytes(300, 8) + "\r\nend\r";
    std::vector<std::string> whole;
    {
        std::string line;
        CrLfLineSplitter splitter([&](std::string_view piece) { line += piece; },
                                  [&] { whole.push_back(std::exchange(line, {})); });
        splitter.feed(bytes);
        splitter.finish();
    }
    std::string joined;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        joined += (i > 0 ? "\r\n" : "") + whole[i];
    }
    EXPECT_EQ(joined, bytes);
    for (const std::size_t piece : {1, 2, 3, 7, 64}) {
        std::vector<std::string> lines;
        std::string line;
        CrLfLineSplitter splitter([&](std::string_view piece) { line += piece; },
                                  [&] { lines.push_back(std::exchange(line, {})); });
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            splitter.feed(std::string_view(bytes).substr(at, piece));
        }
        splitter.finish();
        EXPECT_EQ(lines, whole) << piece;
    }
}

} // namespace
