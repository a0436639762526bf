// SPDX-License-Identifier: GPL-3.0-or-later
#include "Radix64.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace velloquin;

namespace {

struct Example {
    const char* bytes;
    const char* text;
};

// Names each parameter by its input bytes in test output instead of a raw byte dump.
void PrintTo(const Example& example, std::ostream* out) {
    *out << '"' << example.bytes << '"';
}

class Radix64Example : public testing::TestWithParam<Example> {};

TEST_P(Radix64Example, EncodesAndDecodes) {
    EXPECT_EQ(Radix64Encode(GetParam().bytes), GetParam().text);
    EXPECT_EQ(Radix64Decode(GetParam().text), GetParam().bytes);
}

// Output has no padding: 1 byte gives 2 characters, 2 give 3, 3 give 4, and 4 give 6.
INSTANTIATE_TEST_SUITE_P(WorkedExamples, Radix64Example,
                         testing::Values(Example{"", ""}, Example{"a", "ME"}, Example{"ab", "MK6"},
                                         Example{"abc", "MK7X"}, Example{"abcd", "MK7XN+"}));

// A character's value is its index in the alphabet: '+' is 0, '-' is 1, '0' is 2, 'A' is 12 and
// 'z' is 63.
TEST(Radix64, AlphabetOrderGivesTheValues) {
    ASSERT_EQ(Radix64Alphabet.size(), 64u);
    for (int value = 0; value < 64; ++value) {
        EXPECT_EQ(Radix64Value(Radix64Alphabet[static_cast<std::size_t>(value)]), value);
    }
    EXPECT_EQ(Radix64Value('+'), 0);
    EXPECT_EQ(Radix64Value('-'), 1);
    EXPECT_EQ(Radix64Value('0'), 2);
    EXPECT_EQ(Radix64Value('A'), 12);
    EXPECT_EQ(Radix64Value('z'), 63);
    // Every character outside the alphabet, including NUL and a high byte, reads as 0.
    for (const char outside : {'=', '/', ' ', '\n', '\0', '\xFF'}) {
        EXPECT_EQ(Radix64Value(outside), 0) << static_cast<int>(outside);
    }
}

TEST(Radix64, EveryLengthRoundTripsWithTheExpectedSize) {
    for (std::size_t length = 0; length <= 100; ++length) {
        // Seeding with the length makes each input reproducible while differing from length to
        // length.
        const std::string bytes = velloquin::test::randomBytes(length, static_cast<std::uint32_t>(length));
        const std::string text = Radix64Encode(bytes);
        // The length is ceil(4n/3): n = 4 gives (16 + 2) / 3 = 6, matching "MK7XN+".
        EXPECT_EQ(text.size(), (4 * length + 2) / 3);
        EXPECT_EQ(text.find_first_not_of(Radix64Alphabet), std::string::npos);
        EXPECT_EQ(Radix64Decode(text), bytes);
    }
}

TEST(Radix64, DecodingCountsEveryCharacter) {
    // m characters give m - ceil(m/4) bytes; a lone last character gives nothing.
    for (std::size_t length = 0; length <= 13; ++length) {
        // For example, 9 characters give 9 - 3 = 6 bytes, and 5 give 5 - 2 = 3.
        EXPECT_EQ(Radix64Decode(std::string(length, 'z')).size(), length - (length + 3) / 4) << length;
    }
    // A character outside the alphabet reads as "+" and does not shift the groups.
    EXPECT_EQ(Radix64Decode("MK7X MK7X"), Radix64Decode("MK7X+MK7X"));
}

} // namespace
