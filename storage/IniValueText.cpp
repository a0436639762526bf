// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniValueText.h"

#include "AsciiText.h"

#include <charconv>
#include <optional>

namespace velloquin {

namespace {

// ParseScalarValue tries the binary form only on text that begins with this prefix.
constexpr std::string_view kBinaryPrefix = "454C";
constexpr char kHexDigits[] = "0123456789ABCDEF";

std::string hexByte(std::uint8_t byte) {
    return {kHexDigits[byte >> 4], kHexDigits[byte & 0x0F]};
}

// Three bytes 01 AB FF give the prefix, " 3 01 AB FF ": the byte count in upper-case hex, then
// each byte as two digits followed by a blank.
std::string formatBinary(const std::vector<std::uint8_t>& bytes) {
    char size[2 * sizeof(std::size_t) + 1] = {};
    const auto end = std::to_chars(std::begin(size), std::end(size), bytes.size(), 16).ptr;
    std::string text = std::string(kBinaryPrefix) + " ";
    for (const char* c = size; c != end; ++c) {
        // to_chars writes lower-case hex digits; they are raised to upper case to match the byte
        // digits.
        text += static_cast<char>(*c >= 'a' ? *c - 'a' + 'A' : *c);
    }
    text += ' ';
    for (const std::uint8_t byte : bytes) {
        text += hexByte(byte);
        text += ' ';
    }
    return text;
}

std::optional<unsigned> hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    return std::nullopt;
}

// Reads the form formatBinary writes; anything else is not a binary value.
std::optional<std::vector<std::uint8_t>> parseBinary(std::string_view text) {
    // The caller has checked the prefix; what must follow is one blank, the hex count, one blank,
    // then exactly that many three-character groups.
    text.remove_prefix(kBinaryPrefix.size());
    if (text.empty() || text.front() != ' ') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    std::size_t size = 0;
    const auto [sizeEnd, error] = std::from_chars(text.data(), text.data() + text.size(), size, 16);
    // The count must be followed by a blank; no byte groups at all is fine, so "prefix 0 " reads
    // back as an empty byte vector.
    if (error != std::errc() || sizeEnd == text.data() || sizeEnd == text.data() + text.size() || *sizeEnd != ' ') {
        return std::nullopt;
    }
    text.remove_prefix(static_cast<std::size_t>(sizeEnd - text.data()) + 1);
    // Compared by division: a size near the top of its range would wrap when multiplied.
    if (size != text.size() / 3 || text.size() % 3 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto high = hexValue(text[3 * i]);
        const auto low = hexValue(text[3 * i + 1]);
        // Digits may be of either case, and every group, the last included, must end in a blank.
        if (!high || !low || text[3 * i + 2] != ' ') {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(*high << 4 | *low));
    }
    return bytes;
}

// A decimal integer in canonical form: no sign but "-", no leading zeros, no blanks.
std::optional<std::int32_t> parseCanonicalInteger(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The round trip through to_string rejects forms such as "007" and "-0", while from_chars
    // rejects "+5", blanks and values outside the int32 range.
    if (error != std::errc() || end != text.data() + text.size() || std::to_string(value) != text) {
        return std::nullopt;
    }
    return value;
}

std::string formatPair(const TIniPair& pair) {
    return std::to_string(pair.low) + "." + std::to_string(pair.high);
}

std::optional<TIniPair> parsePair(std::string_view text) {
    const auto dot = text.find('.');
    // A dot at either end fails, as does a second dot, because "2.3" is not an integer; "3.-4"
    // gives low 3 and high -4.
    if (dot == std::string_view::npos || dot == 0 || dot == text.size() - 1) {
        return std::nullopt;
    }
    const auto low = parseCanonicalInteger(text.substr(0, dot));
    const auto high = parseCanonicalInteger(text.substr(dot + 1));
    if (!low || !high) {
        return std::nullopt;
    }
    return TIniPair{*low, *high};
}

} // namespace

// The order of attempts decides the kind: "12" is an integer, "1.2" a pair, "01" and "1.2.3" stay
// text.
TIniValue ParseScalarValue(std::string_view text) {
    // Booleans are written in lower case; any case reads back as the same value.
    if (equalsIgnoringAsciiCase(text, "TRUE")) {
        return true;
    }
    if (equalsIgnoringAsciiCase(text, "FALSE")) {
        return false;
    }
    if (const auto pair = parsePair(text)) {
        return *pair;
    }
    if (const auto integer = parseCanonicalInteger(text)) {
        return *integer;
    }
    if (text.starts_with(kBinaryPrefix)) {
        if (auto bytes = parseBinary(text)) {
            return std::move(*bytes);
        }
    }
    return std::string(text);
}

std::vector<std::string> FormatValueLines(const TIniEntry& entry, char divChar) {
    const std::string& name = entry.Name();
    // Names that are empty or start with "#" are line entries, written as their bare value.
    const std::string prefix = name.empty() || name.front() == '#' ? std::string() : name + divChar;
    switch (entry.Kind()) {
    case TIniValueKind::None:
        return {};
    case TIniValueKind::Boolean:
        return {prefix + (std::get<bool>(entry.Value()) ? "true" : "false")};
    case TIniValueKind::Integer:
        return {prefix + std::to_string(std::get<std::int32_t>(entry.Value()))};
    case TIniValueKind::String:
        // Strings are written as they are, so a string "42" or "true" reads back as an integer or
        // a boolean.
        return {prefix + std::get<std::string>(entry.Value())};
    case TIniValueKind::StringList: {
        const auto& items = std::get<std::vector<std::string>>(entry.Value());
        std::vector<std::string> lines;
        lines.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            // List items always carry the name, numbered from 0 in list order.
            lines.push_back(name + "[" + std::to_string(i) + "]" + divChar + items[i]);
        }
        return lines;
    }
    case TIniValueKind::Binary:
        return {prefix + formatBinary(std::get<std::vector<std::uint8_t>>(entry.Value()))};
    case TIniValueKind::Pair:
        return {prefix + formatPair(std::get<TIniPair>(entry.Value()))};
    }
    return {};
}

} // namespace velloquin
