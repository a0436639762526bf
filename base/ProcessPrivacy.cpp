// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessPrivacy.h"

#include <sys/prctl.h>

namespace velloquin {

void keepMemoryPrivate() {
    // Cannot fail for the value 0; the kernel keeps the flag until exec.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

} // namespace velloquin
