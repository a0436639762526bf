// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMargins>
#include <functional>

class QScrollArea;
class QWidget;

namespace velloquin::ui {

// `page` in a scroll area without a frame, so that its window can be smaller
// than the page on a small screen or at a large scale, and scrolls instead.
QScrollArea* scrollable(QWidget* page);

// The window manager's frame around `window`: as measured once the window is
// framed; before that, a title bar as tall as the style draws one and a
// border, so that a window placed by it keeps its title bar on the screen.
QMargins frameMargins(const QWidget* window);

enum class TScreenPlace {
    Keep,   // stays where it is, moved only as far as it must
    Centre, // in the middle of the free area
};

// Makes `window`, frame included, no larger than the free area of its screen
// (the desktop's panels left out) and moves it inside that area. While the
// frame is only estimated, fits it again, where it is, once the window manager
// has framed it.
void fitOnScreen(QWidget* window, TScreenPlace place = TScreenPlace::Keep);

// The width at which the window manager shows the whole of `window`'s title,
// with room for the title bar's icon and buttons: measured on the title bar
// once the window is framed, estimated before.
int widthForTitle(const QWidget* window);

// Runs `fit` once the window manager has framed `window`, so that its size
// can be measured again against the real title bar; never when the platform
// draws no frame.
void fitTitleWhenFramed(QWidget* window, const std::function<void()>& fit);

} // namespace velloquin::ui
