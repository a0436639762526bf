// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

namespace velloquin::ui {

class TDialogService;

// Runs one command handler. An error the handler does not handle itself ends
// it and is shown in the error box; the program goes on. Every command of the
// windows runs through here.
void runCommand(TDialogService& dialogs, QWidget* parent, const std::function<void()>& handler);

} // namespace velloquin::ui
