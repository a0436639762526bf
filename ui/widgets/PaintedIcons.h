// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>

namespace velloquin::ui {

enum class TGlyph { NewFile, OpenFile, SaveFile, Encrypt, Decrypt, Preferences, About, Application };

// The desktop's themed icon for `glyph` when its theme has one; otherwise our
// own, drawn at whatever size and scale is asked for, so it stays sharp.
QIcon glyphIcon(TGlyph glyph);

} // namespace velloquin::ui
