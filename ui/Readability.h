// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

namespace velloquin::ui {

// WCAG 2 contrast between two colours, from 1 (none) to 21 (black on white).
double contrastRatio(const QColor& first, const QColor& second);

// The least contrast WCAG AA asks of normal text.
inline constexpr double kReadableContrast = 4.5;

// `preferred` when it reads well on `background`; otherwise the same hue made
// lighter or darker until it does. The program's fixed colours keep their
// look on a light palette and stay readable on a dark one.
QColor readableOn(const QColor& preferred, const QColor& background);

// Black or white, whichever reads better on `face`.
QColor textColorOn(const QColor& face);

} // namespace velloquin::ui
