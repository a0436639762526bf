// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velloquin {

// Marks the process not dumpable: a crash writes no core file, and no other
// process of the user can attach a debugger or read its memory through /proc.
// Passwords, keys and decrypted text live in that memory while it runs.
// Call it first thing in main, before any secret is read.
void keepMemoryPrivate();

} // namespace velloquin
