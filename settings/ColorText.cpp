// SPDX-License-Identifier: GPL-3.0-or-later
#include "ColorText.h"

#include "AsciiText.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace velloquin::settings {

namespace {

// One table row: a stored value paired with the name the settings use for it.
struct NamedColor {
    TColor value;
    std::string_view name;
};

// The top bit marks a system colour and the low bits hold its index: kSystemColor | 8 is
// clWindowText.
constexpr TColor kSystemColor = static_cast<TColor>(0x80000000U);

// clang-format off
// The sixteen basic colours, the "no colour" value and the window system's
// colour indexes 0 to 24, under the names the settings have always used.
constexpr std::array<NamedColor, 42> kNamedColors = {{
    {rgbColor(0, 0, 0), "clBlack"},         {rgbColor(128, 0, 0), "clMaroon"},
    {rgbColor(0, 128, 0), "clGreen"},       {rgbColor(128, 128, 0), "clOlive"},
    {rgbColor(0, 0, 128), "clNavy"},        {rgbColor(128, 0, 128), "clPurple"},
    {rgbColor(0, 128, 128), "clTeal"},      {rgbColor(128, 128, 128), "clGray"},
    {rgbColor(192, 192, 192), "clSilver"},  {rgbColor(255, 0, 0), "clRed"},
    {rgbColor(0, 255, 0), "clLime"},        {rgbColor(255, 255, 0), "clYellow"},
    {rgbColor(0, 0, 255), "clBlue"},        {rgbColor(255, 0, 255), "clFuchsia"},
    {rgbColor(0, 255, 255), "clAqua"},      {rgbColor(255, 255, 255), "clWhite"},
    {clNone, "clNone"},
    {kSystemColor | 0, "clScrollBar"},       {kSystemColor | 1, "clBackground"},
    {kSystemColor | 2, "clActiveCaption"},   {kSystemColor | 3, "clInactiveCaption"},
    {kSystemColor | 4, "clMenu"},            {kSystemColor | 5, "clWindow"},
    {kSystemColor | 6, "clWindowFrame"},     {kSystemColor | 7, "clMenuText"},
    {kSystemColor | 8, "clWindowText"},      {kSystemColor | 9, "clCaptionText"},
    {kSystemColor | 10, "clActiveBorder"},   {kSystemColor | 11, "clInactiveBorder"},
    {kSystemColor | 12, "clAppWorkSpace"},   {kSystemColor | 13, "clHighlight"},
    {kSystemColor | 14, "clHighlightText"},  {kSystemColor | 15, "clBtnFace"},
    {kSystemColor | 16, "clBtnShadow"},      {kSystemColor | 17, "clGrayText"},
    {kSystemColor | 18, "clBtnText"},        {kSystemColor | 19, "clInactiveCaptionText"},
    {kSystemColor | 20, "clBtnHighlight"},   {kSystemColor | 21, "cl3DDkShadow"},
    {kSystemColor | 22, "cl3DLight"},        {kSystemColor | 23, "clInfoText"},
    {kSystemColor | 24, "clInfoBk"},
}};
// clang-format on

// The whole text as a number of type T in `base`, or none.
template <typename T> std::optional<T> parseWhole(std::string_view text, int base) {
    T value = 0;
    // from_chars accepts no leading blank or '+', but for a signed T it does accept a '-'.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Empty text, a number out of range, or anything left after the digits gives none: "12px"
    // stops at 'p' and is refused.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Decimal, or "$" and hexadecimal digits for the 32-bit pattern (system colours included).
std::optional<TColor> parseNumber(std::string_view text) {
    if (text.starts_with('$')) {
        // Read as unsigned so a pattern with the top bit set fits: "$80000008" becomes
        // clWindowText once cast back. More than eight significant digits overflow and give none,
        // and "$" alone is empty text.
        const auto pattern = parseWhole<std::uint32_t>(text.substr(1), 16);
        return pattern ? std::optional<TColor>(static_cast<TColor>(*pattern)) : std::nullopt;
    }
    // Decimal is read as a signed 32-bit number, so a system colour needs its negative form:
    // -2147483640 is 0x80000008.
    return parseWhole<TColor>(text, 10);
}

} // namespace

std::vector<TColor> NamedColors() {
    std::vector<TColor> colors;
    for (const NamedColor& named : kNamedColors) {
        // The colours come out in table order, the same order as the names.
        colors.push_back(named.value);
    }
    return colors;
}

std::string ColorToText(TColor color) {
    // A name wins over the hexadecimal form: 0x000000FF gives "clRed", not "$000000FF". No value
    // appears twice in the table, so the first match is the only one.
    for (const NamedColor& named : kNamedColors) {
        if (named.value == color) {
            return std::string(named.name);
        }
    }
    // Room for "$", eight digits and the terminating NUL.
    char text[10];
    // The cast to unsigned prints a system colour as "$80000008" rather than as a signed number;
    // rgbColor(255, 128, 0) prints "$000080FF".
    std::snprintf(text, sizeof text, "$%.8X", static_cast<std::uint32_t>(color));
    return text;
}

std::optional<TColor> TextToColor(std::string_view text) {
    for (const NamedColor& named : kNamedColors) {
        // Case is ignored, so "CLRED" and "clred" both give clRed.
        if (equalsIgnoringAsciiCase(named.name, text)) {
            return named.value;
        }
    }
    // Text that matches no name is tried as a number.
    return parseNumber(text);
}

} // namespace velloquin::settings
