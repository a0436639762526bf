// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectedText.h"

#include "ProtectedStream.h"

#include <algorithm>
#include <sodium.h>

namespace velloquin {

namespace {

// A carriage return counts as a blank, so CR LF lines read like LF lines.
constexpr std::string_view kBlanks = " \t\r";
// Editors on Windows put a byte-order mark before a text saved as UTF-8.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// What a begin line still holds when its dashes were changed: a compatible
// text, radix-64 lines, never holds a blank.
constexpr std::string_view kBeginLineCore = "VELLOQUIN PROTECTED TEXT";

std::string_view withoutByteOrderMark(std::string_view text) {
    return text.starts_with(kByteOrderMark) ? text.substr(kByteOrderMark.size()) : text;
}

// "  abc\r" gives "abc", and a line that is all blanks gives an empty view.
std::string_view trimmed(std::string_view line) {
    const std::size_t begin = line.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) {
        return {};
    }
    return line.substr(begin, line.find_last_not_of(kBlanks) - begin + 1);
}

// Calls `take` with each line of `text`, trimmed, until it returns false.
template <typename Take> void forEachLine(std::string_view text, Take take) {
    // A last line with no '\n' is still taken; a text that ends in '\n' gives no empty line after
    // it.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (!take(trimmed(text.substr(0, end)))) {
            return;
        }
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
}

// No writer makes a line this long; a longer one is damage, and refusing it
// keeps the reader's memory flat whatever comes in.
constexpr std::size_t kLongestLine = 64 * 1024;

} // namespace

// The key is derived here under `cost`, then the overload with a prepared key does the work.
std::string encryptProtectedText(std::string_view plain, std::string_view password,
                                 const protected_format::Argon2Cost& cost, std::string_view lineBreak) {
    return encryptProtectedText(plain, prepareKey(password, cost), lineBreak);
}

// Each armour line holds 48 sealed bytes: a multiple of 3, so the lines'
// base64 joined is the base64 of the whole.
constexpr std::size_t kBytesPerLine = kArmourLineLength / 4 * 3;

// m_writer is declared last, so it is built after m_sink, m_text and m_carry. This matters because
// its constructor already sends the header through armour().
ProtectedTextWriter::ProtectedTextWriter(PreparedKey prepared, Sink sink, std::string_view lineBreak)
    : m_sink(std::move(sink)), m_lineBreak(lineBreak), m_text(kProtectedTextBegin),
      m_writer(std::move(prepared), protected_format::StreamUse::Text,
               [this](std::span<const std::uint8_t> sealed) { armour(sealed); }) {}

void ProtectedTextWriter::write(std::string_view plain) {
    m_writer.write({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
}

// writer.finish() sends the last sealed bytes through armour(). What remains in m_carry, fewer
// than kBytesPerLine bytes, becomes a shorter last line, ending in '=' padding when its length is
// not a multiple of 3.
void ProtectedTextWriter::finish() {
    m_writer.finish();
    if (!m_carry.empty()) {
        appendLine(m_carry.data(), m_carry.size());
        m_carry.clear();
    }
    m_text.append(m_lineBreak).append(kProtectedTextEnd);
    m_sink(m_text);
    m_text.clear();
}

void ProtectedTextWriter::appendLine(const std::uint8_t* sealed, std::size_t size) {
    // 48 bytes encode to 64 characters, and the one extra is for the terminator that
    // sodium_bin2base64 writes.
    char line[kArmourLineLength + 1];
    sodium_bin2base64(line, sizeof line, sealed, size, sodium_base64_VARIANT_ORIGINAL);
    m_text.append(m_lineBreak).append(line);
}

// Bytes carried from a previous piece are first topped up to a whole line. If this piece does not
// complete it, nothing is emitted yet. Whole lines follow, the rest is carried, and all armour
// gathered so far goes to the sink; the first call also sends the begin line.
void ProtectedTextWriter::armour(std::span<const std::uint8_t> sealed) {
    m_text.reserve((sealed.size() / kBytesPerLine + 2) * (kArmourLineLength + m_lineBreak.size()));
    if (!m_carry.empty()) {
        const std::size_t taken = std::min(sealed.size(), kBytesPerLine - m_carry.size());
        m_carry.insert(m_carry.end(), sealed.begin(), sealed.begin() + static_cast<std::ptrdiff_t>(taken));
        sealed = sealed.subspan(taken);
        if (m_carry.size() < kBytesPerLine) {
            return;
        }
        appendLine(m_carry.data(), m_carry.size());
        m_carry.clear();
    }
    for (; sealed.size() >= kBytesPerLine; sealed = sealed.subspan(kBytesPerLine)) {
        appendLine(sealed.data(), kBytesPerLine);
    }
    m_carry.assign(sealed.begin(), sealed.end());
    if (!m_text.empty()) {
        m_sink(m_text);
        m_text.clear();
    }
}

std::string encryptProtectedText(std::string_view plain, PreparedKey prepared, std::string_view lineBreak) {
    std::string armoured;
    // The header, the plaintext, and one tag per chunk, with the + 1 covering the last chunk,
    // which may be empty. The reserve keeps appends from reallocating.
    const std::size_t sealedSize = protected_format::kHeaderSize + plain.size() +
                                   (plain.size() / protected_format::kChunkSize + 1) * protected_format::kTagSize;
    armoured.reserve(kProtectedTextBegin.size() + kProtectedTextEnd.size() +
                     (sealedSize / kBytesPerLine + 2) * (kArmourLineLength + lineBreak.size()));
    ProtectedTextWriter writer(
        std::move(prepared), [&armoured](std::string_view piece) { armoured.append(piece); }, lineBreak);
    writer.write(plain);
    writer.finish();
    return armoured;
}

ProtectedSink ProtectedTextReader::bytesTo(Sink sink) {
    return [sink = std::move(sink)](std::span<const std::uint8_t> plain) {
        sink({reinterpret_cast<const char*>(plain.data()), plain.size()});
    };
}

ProtectedTextReader::ProtectedTextReader(std::string_view password, Sink sink,
                                         const protected_format::Argon2Cost& costLimit)
    : m_reader(password, protected_format::StreamUse::Text, bytesTo(std::move(sink)), costLimit) {}

ProtectedTextReader::ProtectedTextReader(std::unique_ptr<StreamKeys> keys, Sink sink)
    : m_reader(std::move(keys), protected_format::StreamUse::Text, bytesTo(std::move(sink))) {}

// Every damage, whatever its cause, is reported the same way.
void ProtectedTextReader::damaged() {
    throw EVerificationFailed("text");
}

void ProtectedTextReader::write(std::string_view armour) {
    while (!armour.empty()) {
        const std::size_t end = armour.find('\n');
        m_line.append(armour.substr(0, end));
        // Checked before the line's end is found, so a piece with no '\n' is refused as soon as
        // the line passes kLongestLine.
        if (m_line.size() > kLongestLine) {
            damaged();
        }
        if (end == std::string_view::npos) {
            return;
        }
        // The byte-order mark is stripped only from the first line.
        takeLine(trimmed(m_firstLine ? withoutByteOrderMark(m_line) : std::string_view(m_line)));
        m_firstLine = false;
        m_line.clear();
        armour.remove_prefix(end + 1);
    }
}

// Blank lines are allowed before the begin line and after the end line, and inside, where they add
// nothing. Any other line out of place is damage.
void ProtectedTextReader::takeLine(std::string_view line) {
    switch (m_place) {
    case Place::Before:
        if (line == kProtectedTextBegin) {
            m_place = Place::Inside;
        } else if (!line.empty()) {
            damaged();
        }
        return;
    case Place::Inside:
        if (line == kProtectedTextEnd) {
            m_place = Place::After;
            return;
        }
        // Padding ends the base64: nothing may follow it.
        if (line.size() > kArmourLineLength || (m_padded && !line.empty())) {
            damaged();
        }
        m_base64.append(line);
        decodeWholeGroups();
        return;
    case Place::After:
        if (!line.empty()) {
            damaged();
        }
        return;
    }
}

void ProtectedTextReader::decodeWholeGroups() {
    // Only whole groups of four are decoded; up to 3 characters wait for the next line.
    const std::size_t whole = m_base64.size() / 4 * 4;
    if (whole == 0) {
        return;
    }
    // At most 3 carried characters plus a 64-character line give 64 whole characters, which decode
    // to 48 bytes; 3 bytes are spare.
    std::uint8_t sealed[kArmourLineLength / 4 * 3 + 3];
    std::size_t sealedSize = 0;
    const char* end = nullptr;
    // The end check refuses a decode that stopped short of `whole`.
    if (sodium_base642bin(sealed, sizeof sealed, m_base64.data(), whole, nullptr, &sealedSize, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != m_base64.data() + whole) {
        damaged();
    }
    // A trailing '=' ends the base64, and takeLine() then refuses any further line inside.
    m_padded = m_base64[whole - 1] == '=';
    m_base64.erase(0, whole);
    try {
        m_reader.write({sealed, sealedSize});
    } catch (const EVerificationFailed&) {
        damaged();
    }
}

void ProtectedTextReader::finish() {
    if (!m_line.empty()) {
        takeLine(trimmed(m_firstLine ? withoutByteOrderMark(m_line) : std::string_view(m_line)));
        m_line.clear();
    }
    // A leftover partial group means the base64 was cut short.
    if (m_place != Place::After || !m_base64.empty()) {
        damaged();
    }
    try {
        m_reader.finish();
    } catch (const EVerificationFailed&) {
        damaged();
    }
}

SecretString decryptProtectedText(std::string_view armoured, std::string_view password,
                                  const protected_format::Argon2Cost& costLimit) {
    // Plaintext is appended as chunks verify. If any later chunk fails, the exception leaves this
    // function and the partial text is not returned.
    SecretString plain;
    ProtectedTextReader reader(
        password, [&plain](std::string_view piece) { plain.append(piece); }, costLimit);
    reader.write(armoured);
    reader.finish();
    return plain;
}

bool isProtectedText(std::string_view text) {
    bool found = false;
    // Stops at the first line that is not blank, and `found` tells whether that line holds the
    // core. A text of only blank lines gives false. The core is searched for within the line, so a
    // begin line with changed dashes still counts.
    forEachLine(withoutByteOrderMark(text), [&found](std::string_view line) {
        found = line.find(kBeginLineCore) != std::string_view::npos;
        return line.empty();
    });
    return found;
}

} // namespace velloquin
