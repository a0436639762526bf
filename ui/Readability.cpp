// SPDX-License-Identifier: GPL-3.0-or-later
#include "Readability.h"

#include <algorithm>
#include <cmath>

namespace velloquin::ui {

namespace {

double channel(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double relativeLuminance(const QColor& color) {
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readableOn(const QColor& preferred, const QColor& background) {
    if (contrastRatio(preferred, background) >= kReadableContrast) {
        return preferred;
    }
    // Away from the background's lightness, a step at a time, keeping the hue.
    const bool lighten = relativeLuminance(background) < 0.18;
    QColor color = preferred.toHsl();
    for (int step = 0; step < 100 && contrastRatio(color, background) < kReadableContrast; ++step) {
        const int lightness = std::clamp(color.lightness() + (lighten ? 5 : -5), 0, 255);
        color.setHsl(color.hslHue(), color.hslSaturation(), lightness);
    }
    return color.toRgb();
}

QColor textColorOn(const QColor& face) {
    return contrastRatio(Qt::black, face) >= contrastRatio(Qt::white, face) ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace velloquin::ui
