// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AtomicOutputFile.h"
#include "CarrierExtractor.h"

#include <optional>

namespace velloquin::cli {

// The extracted bytes, straight to standard output: what went out there
// cannot be taken back, so the extractor decrypts the whole message once with
// nothing written before it writes it here. Nothing is held in memory or
// put on the disk on the way.
class TStandardOutputSink : public THidingSink {
public:
    void write(std::string_view bytes) override;
    void commit() override;
    bool writesThrough() const override { return true; }

private:
    AtomicOutputFile& output();

    std::optional<AtomicOutputFile> m_output;
};

} // namespace velloquin::cli
