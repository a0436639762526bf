#include "StandardOutputSink.h"

#include "WholeFile.h"

namespace velloquin::cli {

void TStandardOutputSink::commit() {
    writeWholeFile("-", m_bytes);
}

} // namespace velloquin::cli
