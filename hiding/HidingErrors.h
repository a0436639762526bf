// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>

namespace velloquin {

// An embedding or extraction that cannot be done; the message says why and
// names the file concerned.
class EHidingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No marker of the secrets given occurs in the carrier: there is no message
// under them, or it was hidden with other passwords.
class EMessageNotFound : public EHidingError {
public:
    using EHidingError::EHidingError;
};

} // namespace velloquin
