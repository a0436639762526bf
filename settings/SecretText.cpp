// SPDX-License-Identifier: GPL-3.0-or-later
#include "SecretText.h"

#include <cstring>

namespace velloquin::settings {

void wipeSecret(QString& secret) {
    if (!secret.isEmpty()) {
        // Non-const data() gives this string its own buffer first; each UTF-16 unit is two bytes.
        explicit_bzero(secret.data(), static_cast<std::size_t>(secret.size()) * sizeof(QChar));
    }
    secret.clear();
}

} // namespace velloquin::settings
