// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QScrollArea;
class QWidget;

namespace velloquin::ui {

// `page` in a scroll area without a frame, so that its window can be smaller
// than the page on a small screen or at a large scale, and scrolls instead.
QScrollArea* scrollable(QWidget* page);

// Makes `window` no larger than the free area of its screen (the desktop's
// panels left out) and moves it inside that area.
void fitOnScreen(QWidget* window);

} // namespace velloquin::ui
