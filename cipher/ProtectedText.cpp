// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProtectedText.h"

#include "ProtectedStream.h"

#include <optional>
#include <sodium.h>
#include <vector>

namespace velloquin {

namespace {

constexpr std::string_view kBlanks = " \t\r";

// An all-blank line becomes empty; otherwise find_last_not_of is never before begin, so the length
// is at least one.
std::string_view trimmed(std::string_view line) {
    const std::size_t begin = line.find_first_not_of(kBlanks);
    if (begin == std::string_view::npos) {
        return {};
    }
    return line.substr(begin, line.find_last_not_of(kBlanks) - begin + 1);
}

// Calls `take` with each line of `text`, trimmed, until it returns false.
template <typename Take> void forEachLine(std::string_view text, Take take) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (!take(trimmed(text.substr(0, end)))) {
            return;
        }
        // A final line without '\n' is still taken, and text ending in '\n' gives no extra empty
        // line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
}

std::string base64(std::span<const std::uint8_t> bytes) {
    // The length libsodium reports includes the terminating zero it writes, which is removed
    // below.
    std::string text(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating zero
    return text;
}

// The base64 between the begin and the end line, or none when the armour is
// not whole: a line too long, or text after the end line.
std::optional<std::string> armouredBase64(std::string_view text) {
    enum class Place { Before, Inside, After } place = Place::Before;
    std::string body;
    bool whole = true;
    // The lambda returns whole, so the scan stops at the first fault instead of reading the rest.
    forEachLine(text, [&](std::string_view line) {
        switch (place) {
        case Place::Before:
            if (line == kProtectedTextBegin) {
                place = Place::Inside;
            } else if (!line.empty()) {
                // Only blank lines may come before the begin line.
                whole = false;
            }
            break;
        case Place::Inside:
            if (line == kProtectedTextEnd) {
                place = Place::After;
            } else if (line.size() > kArmourLineLength) {
                whole = false;
            } else {
                body += line;
            }
            break;
        case Place::After:
            whole = whole && line.empty();
            break;
        }
        return whole;
    });
    // A missing end line leaves place at Before or Inside, and the text is refused like damaged
    // armour.
    if (!whole || place != Place::After) {
        return std::nullopt;
    }
    return body;
}

} // namespace

std::string encryptProtectedText(std::string_view plain, std::string_view password,
                                 const protected_format::Argon2Cost& cost, std::string_view lineBreak) {
    return encryptProtectedText(plain, prepareKey(password, cost), lineBreak);
}

std::string encryptProtectedText(std::string_view plain, PreparedKey prepared, std::string_view lineBreak) {
    std::vector<std::uint8_t> sealed;
    // This only sizes the reservation: header, plaintext and one tag per started chunk plus one. A
    // wrong estimate costs only a reallocation.
    const std::size_t chunks = plain.size() / protected_format::kChunkSize + 1;
    sealed.reserve(protected_format::kHeaderSize + plain.size() + chunks * protected_format::kTagSize);
    ProtectedWriter writer(std::move(prepared), [&sealed](std::span<const std::uint8_t> bytes) {
        sealed.insert(sealed.end(), bytes.begin(), bytes.end());
    });
    writer.write({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()});
    writer.finish();

    const std::string body = base64(sealed);
    std::string armoured(kProtectedTextBegin);
    armoured.reserve(kProtectedTextBegin.size() + body.size() + kProtectedTextEnd.size() +
                     (body.size() / kArmourLineLength + 2) * lineBreak.size());
    for (std::size_t at = 0; at < body.size(); at += kArmourLineLength) {
        // Each line is preceded by the break, so the begin line gets one and the end line none;
        // the last body line may be shorter than 64.
        armoured.append(lineBreak).append(body, at, kArmourLineLength);
    }
    armoured.append(lineBreak).append(kProtectedTextEnd);
    return armoured;
}

SecretString decryptProtectedText(std::string_view armoured, std::string_view password) {
    const std::optional<std::string> body = armouredBase64(armoured);
    // Decoded bytes are fewer than base64 characters, so the body's length is enough room.
    std::vector<std::uint8_t> sealed(body ? body->size() : 0);
    std::size_t sealedSize = 0;
    const char* end = nullptr;
    // With no characters ignored, decoding stops at the first non-base64 character. Requiring end
    // to reach the body's end refuses such text instead of using a prefix.
    if (!body ||
        sodium_base642bin(sealed.data(), sealed.size(), body->data(), body->size(), nullptr, &sealedSize, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != body->data() + body->size()) {
        throw EVerificationFailed("text");
    }
    SecretString plain;
    ProtectedReader reader(password, [&plain](std::span<const std::uint8_t> bytes) {
        plain.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    });
    try {
        reader.write({sealed.data(), sealedSize});
        reader.finish();
    } catch (const EVerificationFailed&) {
        throw EVerificationFailed("text");
    }
    return plain;
}

bool isProtectedText(std::string_view text) {
    bool found = false;
    forEachLine(text, [&found](std::string_view line) {
        // Only blank lines keep the scan going, so found ends as whether the first non-blank line
        // is the begin line. Blank or empty text gives false.
        found = line == kProtectedTextBegin;
        return line.empty();
    });
    return found;
}

} // namespace velloquin
