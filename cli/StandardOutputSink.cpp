// SPDX-License-Identifier: GPL-3.0-or-later
#include "StandardOutputSink.h"

#include "WholeFile.h"

namespace velloquin::cli {

void TStandardOutputSink::commit() {
    writeWholeFile("-", m_bytes);
}

} // namespace velloquin::cli
