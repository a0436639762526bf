// SPDX-License-Identifier: GPL-3.0-or-later
#include "HiddenLines.h"

namespace velloquin {

void CrLfLineSplitter::feed(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    if (m_heldCarriageReturn) {
        m_heldCarriageReturn = false;
        if (bytes.front() == '\n') {
            m_lineEnd();
            bytes.remove_prefix(1);
        } else {
            m_piece("\r");
        }
    }
    for (auto end = bytes.find("\r\n"); end != std::string_view::npos; end = bytes.find("\r\n")) {
        if (end > 0) {
            m_piece(bytes.substr(0, end));
        }
        m_lineEnd();
        bytes.remove_prefix(end + 2);
    }
    if (bytes.ends_with('\r')) {
        m_heldCarriageReturn = true;
        bytes.remove_suffix(1);
    }
    if (!bytes.empty()) {
        m_piece(bytes);
    }
}

void CrLfLineSplitter::finish() {
    if (m_heldCarriageReturn) {
        m_heldCarriageReturn = false;
        m_piece("\r");
    }
    m_lineEnd();
}

} // namespace velloquin
