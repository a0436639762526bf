// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardOutputSink.h"

namespace velloquin::cli {

// Opens /dev/stdout only on the first write or commit, so a sink that is never used opens nothing.
AtomicOutputFile& TStandardOutputSink::output() {
    if (!m_output) {
        m_output.emplace("/dev/stdout");
    }
    return *m_output;
}

void TStandardOutputSink::write(std::string_view bytes) {
    output().write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

void TStandardOutputSink::commit() {
    output().commit();
}

} // namespace velloquin::cli
