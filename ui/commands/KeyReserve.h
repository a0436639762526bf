// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ProtectedStream.h"
#include "SecretBuffer.h"

#include <future>
#include <memory>
#include <string_view>

namespace velloquin::ui {

// The key of the next protected text encryption, derived in the background
// while the user works, so that Encrypt does not wait for Argon2id. Each key
// has its own fresh salt and serves one encryption only; it is kept, wiped
// when it goes, like the password it comes from.
class TKeyReserve {
public:
    TKeyReserve() = default;
    ~TKeyReserve();
    TKeyReserve(const TKeyReserve&) = delete;
    TKeyReserve& operator=(const TKeyReserve&) = delete;

    // Starts deriving a key for `password`, unless one for it is ready or on its way.
    void prepare(std::string_view password);
    // A key for `password`, to be had from the future on any thread: the one
    // in reserve when it was made for this password, else one derived when
    // the future is asked. Waiting for it is the caller's, off the window's thread.
    std::future<PreparedKey> take(std::string_view password);

private:
    void discard();

    // Shared with the derivation, which reads it until it ends.
    std::shared_ptr<const SecretBuffer> m_password;
    std::future<PreparedKey> m_key;
};

} // namespace velloquin::ui
