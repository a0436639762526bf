// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line block a later start sends: any bytes are read safely, and
// the arguments read from a complete block make that very block again.
#include "FuzzInput.h"
#include "RunOnceBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    const std::string_view received(reinterpret_cast<const char*>(data), size);
    const auto arguments = DecodeRunOnceBlock(received);
    if (!arguments) {
        return 0;
    }
    const auto block = EncodeRunOnceBlock(*arguments);
    if (received.size() <= kRunOnceBlockSize && (!block || !received.starts_with(*block))) {
        fuzz::fail("the arguments of a block do not make the block again");
    }
    return 0;
}
