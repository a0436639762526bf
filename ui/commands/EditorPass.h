// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>
#include <functional>
#include <stdexcept>

namespace velloquin {
class TTwofish;
}

namespace velloquin::ui {

// A line of the editor that cannot be decrypted; the message names it
// ("Line 7: Twofish: Input not valid - too short").
class ELineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The editor's passes over its lines, with a cipher whose key and IV are set:
// one chain from the first line to the last, empty lines kept empty and
// skipped by the chain. Lines are encrypted as UTF-8; a decrypted line that is
// not valid UTF-8 reads as Windows-1252. The lines of `text` end at
// `separator` (the editor's own text ends its lines in U+2029); the result's
// lines end in '\n'.
// Encryption hands the result to `takeChunk` on the calling thread a few
// thousand lines at a time, while the next lines are being encrypted.
void encryptLines(TTwofish& cipher, const QString& text, QChar separator,
                  const std::function<void(const QString&)>& takeChunk);
// All or nothing: throws ELineError for the first line that cannot be decrypted.
QString decryptLines(TTwofish& cipher, const QString& text, QChar separator = u'\n');

} // namespace velloquin::ui
