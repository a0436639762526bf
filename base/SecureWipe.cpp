// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecureWipe.h"

#include <cstring>

namespace velloquin {

void secureWipe(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        explicit_bzero(data, size);
    }
}

} // namespace velloquin
