// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace velloquin {

// What new encryptions are written in. Reading recognises either by itself.
enum class TEncryptionFormat {
    // The program's first format: Twofish-128 in CBC under the cipher key, the
    // password only as the IV. Kept for files and carriers made with it.
    Compatible,
    // A key from the password alone (Argon2id), Twofish-256 in GCM, every
    // chunk verified.
    Protected,
};

} // namespace velloquin
