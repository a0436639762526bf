// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace velloquin::settings {

// A setting that could not be read or written; the message says which.
class ESettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The message for a secret that cannot be had because no secret store answers;
// `consequence` says what that means, for example "'ck' cannot be read";
// `otherWay`, when given, how to do without the store ("give the cipher key with --key-file FILE").
inline std::string secretStoreSilentMessage(std::string_view consequence, std::string_view otherWay = {}) {
    std::string message = "no secret store answered, so " + std::string(consequence) +
                          "; start the desktop's keyring (for example gnome-keyring) and try again";
    if (!otherWay.empty()) {
        message += ", or " + std::string(otherWay);
    }
    return message;
}

} // namespace velloquin::settings
