// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace velloquin::settings {

// Overwrites the characters of a string that held a secret, then empties it.
// A copy that still shares the buffer keeps its own characters: wipe every
// string that held the secret.
void wipeSecret(QString& secret);

} // namespace velloquin::settings
