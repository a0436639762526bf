// SPDX-License-Identifier: GPL-3.0-or-later
// The one-pass search for two markers against a plain search for each.

#include "MarkerSearch.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace velloquin;

namespace {

// The earliest of the two plain searches; the first marker at a tie.
std::optional<TMarkerHit> plainSearch(const std::string& bytes, const std::string& first, const std::string& second) {
    const std::size_t atFirst = bytes.find(first);
    const std::size_t atSecond = second.empty() ? std::string::npos : bytes.find(second);
    if (atFirst == std::string::npos && atSecond == std::string::npos) {
        return std::nullopt;
    }
    return atFirst <= atSecond ? TMarkerHit{atFirst, 0} : TMarkerHit{atSecond, 1};
}

TEST(MarkerSearch, FindsTheEarlierMarkerWhereverItLies) {
    // Bytes of a three-letter alphabet and markers made of it give many
    // positions where first and last byte agree but the rest does not.
    std::mt19937 random(7);
    const auto text = [&](std::size_t size) {
        std::string bytes(size, '\0');
        for (char& byte : bytes) {
            byte = "abc"[random() % 3];
        }
        return bytes;
    };
    int hits = 0;
    for (int round = 0; round < 4000; ++round) {
        const std::string first = text(3 + random() % 20);
        const std::string second = round % 5 == 0 ? std::string() : text(3 + random() % 40);
        std::string bytes = text(random() % 200);
        // Plant one of the markers in most rounds, anywhere, the very end included.
        if (round % 4 != 0) {
            const std::string& planted = round % 2 == 0 ? first : second;
            bytes.insert(random() % (bytes.size() + 1), planted);
        }
        SCOPED_TRACE(testing::Message() << "bytes " << bytes << " first " << first << " second " << second);
        const auto expected = plainSearch(bytes, first, second);
        const auto found = MarkerSearch(first, second).find(bytes);
        ASSERT_EQ(found.has_value(), expected.has_value());
        if (expected) {
            ++hits;
            EXPECT_EQ(found->offset, expected->offset);
            EXPECT_EQ(found->marker, expected->marker);
        }
    }
    EXPECT_GT(hits, 2000);
}

TEST(MarkerSearch, NothingInBytesShorterThanTheMarkers) {
    EXPECT_FALSE(MarkerSearch("marker one", "marker number two").find("marker on"));
    EXPECT_FALSE(MarkerSearch("marker one").find(""));
    const auto shorterAtTheEnd = MarkerSearch("marker one", "marker number two").find("xxxxmarker one");
    ASSERT_TRUE(shorterAtTheEnd);
    EXPECT_EQ(shorterAtTheEnd->offset, 4U);
    EXPECT_EQ(shorterAtTheEnd->marker, 0U);
}

} // namespace
