// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace velloquin::cli {

// The command line works in UTF-8 bytes, the settings store in QString.

QString qtText(std::string_view text);

// The UTF-8 bytes of `text`; the intermediate copy is wiped.
std::string utf8Text(const QString& text);

} // namespace velloquin::cli
