// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedFormat.h"
#include "ProtectedStream.h"
#include "WipingAllocator.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

// A whole text in the protected format, armoured for an editor or a mail: the
// begin line, the protected bytes in standard base64 lines of 64 characters,
// the end line.
inline constexpr std::string_view kProtectedTextBegin = "-----BEGIN VELLOQUIN PROTECTED TEXT-----";
inline constexpr std::string_view kProtectedTextEnd = "-----END VELLOQUIN PROTECTED TEXT-----";
inline constexpr std::size_t kArmourLineLength = 64;

// Encrypts a text into its armour piece by piece: the plain text goes in and
// the armour comes out in pieces of about a batch, so neither is ever held
// whole. Lines are joined by `lineBreak` (CR LF in files; an editor may want
// LF), with no line break after the end line.
class ProtectedTextWriter {
public:
    using Sink = std::function<void(std::string_view armour)>;

    ProtectedTextWriter(PreparedKey prepared, Sink sink, std::string_view lineBreak = "\r\n");
    ProtectedTextWriter(const ProtectedTextWriter&) = delete;
    ProtectedTextWriter& operator=(const ProtectedTextWriter&) = delete;

    void write(std::string_view plain);
    void finish();

private:
    void armour(std::span<const std::uint8_t> sealed);
    void appendLine(const std::uint8_t* sealed, std::size_t size);

    Sink m_sink;
    std::string m_lineBreak;
    std::string m_text;                // the armour not yet handed on, begin line first
    std::vector<std::uint8_t> m_carry; // sealed bytes short of a whole line
    ProtectedWriter m_writer;
};

// Decrypts an armoured text piece by piece: the armour goes in in pieces of
// any size, and the plain text comes out in chunks that verified, so neither
// is ever held whole. finish() throws EVerificationFailed("text") when the
// armour is damaged or any byte in it was changed, or the password is wrong;
// EProtectedFormatError when the header is not one this program takes. A
// caller that must not pass on unverified text runs it twice: once to see
// that finish() succeeds, once to use the text.
class ProtectedTextReader {
public:
    using Sink = std::function<void(std::string_view plain)>;

    // `password` must stay valid until finish().
    ProtectedTextReader(std::string_view password, Sink sink,
                        const protected_format::Argon2Cost& costLimit = protected_format::kDefaultCostLimit);
    // Reads again a text that another reader verified, with the keys it
    // handed on: no second derivation.
    ProtectedTextReader(std::unique_ptr<StreamKeys> keys, Sink sink);
    ProtectedTextReader(const ProtectedTextReader&) = delete;
    ProtectedTextReader& operator=(const ProtectedTextReader&) = delete;

    void write(std::string_view armour);
    void finish();
    // The keys, once finish() has verified the whole text, for a reader that
    // reads it again.
    std::unique_ptr<StreamKeys> takeKeys() { return m_reader.takeKeys(); }

private:
    static ProtectedSink bytesTo(Sink sink);
    void takeLine(std::string_view line);
    void decodeWholeGroups();
    [[noreturn]] static void damaged();

    enum class Place { Before, Inside, After };
    Place m_place = Place::Before;
    bool m_firstLine = true; // a byte-order mark may stand before it
    std::string m_line;      // the line not yet ended
    std::string m_base64;    // base64 short of a whole group of four
    bool m_padded = false;
    ProtectedReader m_reader;
};

// The whole armoured text at once.
std::string encryptProtectedText(std::string_view plain, std::string_view password,
                                 const protected_format::Argon2Cost& cost = protected_format::kDefaultCost,
                                 std::string_view lineBreak = "\r\n");

// The same with a key made ahead.
std::string encryptProtectedText(std::string_view plain, PreparedKey prepared, std::string_view lineBreak = "\r\n");

// Throws EVerificationFailed("text") when the armour is damaged or any byte in
// it was changed, or the password is wrong; EProtectedFormatError when the
// header is not one this program takes; ECostAboveLimit, before any
// derivation, when it asks for a cost above `costLimit`.
SecretString decryptProtectedText(std::string_view armoured, std::string_view password,
                                  const protected_format::Argon2Cost& costLimit = protected_format::kDefaultCostLimit);

// True when the first line that is not blank (after a byte-order mark) is the
// begin line, or a damaged one: such a text is refused as damaged rather than
// read as compatible.
bool isProtectedText(std::string_view text);

} // namespace velloquin
