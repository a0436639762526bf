#pragma once

#include <QString>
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

// The editor's passes over its lines (separated by '\n'), with a cipher whose
// key and IV are set: one chain from the first line to the last, empty lines
// kept empty and skipped by the chain. Lines are encrypted as UTF-8; a
// decrypted line that is not valid UTF-8 reads as Windows-1252.
QString encryptLines(TTwofish& cipher, const QString& text);
// All or nothing: throws ELineError for the first line that cannot be decrypted.
QString decryptLines(TTwofish& cipher, const QString& text);

} // namespace velloquin::ui
