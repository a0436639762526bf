#include "HiddenLines.h"

#include "SecureWipe.h"

namespace velloquin {

CrLfLineSplitter::~CrLfLineSplitter() {
    secureWipe(m_line.data(), m_line.size());
}

void CrLfLineSplitter::feed(std::string_view bytes) {
    while (!bytes.empty()) {
        // A CR that ended the previous piece may pair with an LF that starts this one.
        if (m_line.ends_with('\r') && bytes.front() == '\n') {
            m_line.pop_back();
            m_handler(m_line);
            secureWipe(m_line.data(), m_line.size());
            m_line.clear();
            bytes.remove_prefix(1);
            continue;
        }
        const auto end = bytes.find("\r\n");
        if (end == std::string_view::npos) {
            m_line.append(bytes);
            return;
        }
        if (m_line.empty()) {
            m_handler(bytes.substr(0, end));
        } else {
            m_line.append(bytes.substr(0, end));
            m_handler(m_line);
            secureWipe(m_line.data(), m_line.size());
            m_line.clear();
        }
        bytes.remove_prefix(end + 2);
    }
}

void CrLfLineSplitter::finish() {
    m_handler(m_line);
    secureWipe(m_line.data(), m_line.size());
    m_line.clear();
}

} // namespace velloquin
