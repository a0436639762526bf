// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColorText.h"

#include <gtest/gtest.h>

namespace velloquin::settings {
namespace {

struct ColorCase {
    TColor color;
    const char* text;
    friend void PrintTo(const ColorCase& c, std::ostream* out) { *out << c.text; }
};

class ColorTextTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ColorTextTest, WritesTheTextAndReadsItBack) {
    EXPECT_EQ(ColorToText(GetParam().color), GetParam().text);
    EXPECT_EQ(TextToColor(GetParam().text), GetParam().color);
}

INSTANTIATE_TEST_SUITE_P(Colors, ColorTextTest,
                         ::testing::Values(ColorCase{rgbColor(0, 0, 0), "clBlack"},
                                           ColorCase{rgbColor(255, 0, 0), "clRed"},
                                           ColorCase{rgbColor(0, 0, 128), "clNavy"},
                                           ColorCase{rgbColor(192, 192, 192), "clSilver"},
                                           ColorCase{rgbColor(255, 255, 255), "clWhite"}, ColorCase{clNone, "clNone"},
                                           ColorCase{static_cast<TColor>(0x80000000U), "clScrollBar"},
                                           ColorCase{static_cast<TColor>(0x80000008U), "clWindowText"},
                                           ColorCase{static_cast<TColor>(0x80000018U), "clInfoBk"},
                                           ColorCase{rgbColor(255, 128, 0), "$000080FF"},
                                           ColorCase{static_cast<TColor>(0x80000019U), "$80000019"}));

TEST(ColorTextParsing, AcceptsNamesInAnyCaseAndNumbers) {
    EXPECT_EQ(TextToColor("CLRED"), rgbColor(255, 0, 0));
    EXPECT_EQ(TextToColor("clbtnface"), static_cast<TColor>(0x8000000FU));
    EXPECT_EQ(TextToColor("255"), rgbColor(255, 0, 0));
    EXPECT_EQ(TextToColor("$ff"), rgbColor(255, 0, 0));
    EXPECT_EQ(TextToColor("-16777211"), static_cast<TColor>(0xFF000005U));
}

TEST(ColorTextParsing, RejectsOtherText) {
    for (const char* text : {"", "red", "$", "$12345678Z", "12 ", "0x10", "99999999999", "$100000000"}) {
        EXPECT_EQ(TextToColor(text), std::nullopt) << text;
    }
}

} // namespace
} // namespace velloquin::settings
