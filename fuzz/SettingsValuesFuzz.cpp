// SPDX-License-Identifier: GPL-3.0-or-later
// The texts settings are read from: a colour, and a typed value of the
// storage file. Whatever parses, written back as text, parses the same.
#include "ColorText.h"
#include "FuzzInput.h"
#include "IniEntry.h"
#include "IniValueText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto color = settings::TextToColor(text)) {
        if (settings::TextToColor(settings::ColorToText(*color)) != color) {
            fuzz::fail("a colour does not read back from its own text");
        }
    }

    TIniEntry entry("value", false, nullptr);
    entry.SetValue(ParseScalarValue(text));
    const std::vector<std::string> lines = FormatValueLines(entry, '=');
    if (lines.size() == 1) {
        const std::string& line = lines.front();
        const std::string written = line.substr(line.find('=') + 1);
        if (ParseScalarValue(written) != entry.Value()) {
            fuzz::fail("a scalar value does not read back from its own text");
        }
    }
    return 0;
}
