// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CarrierExtractor.h"
#include "WipingAllocator.h"

namespace velloquin::cli {

// The extracted bytes for standard output, kept until the whole message is
// decrypted: output that already went out could not be taken back. They are
// the plaintext, so no copy is left in freed memory as the buffer grows.
class TStandardOutputSink : public THidingSink {
public:
    void write(std::string_view bytes) override { m_bytes.append(bytes); }
    void commit() override;

private:
    SecretString m_bytes;
};

} // namespace velloquin::cli
