// SPDX-License-Identifier: GPL-3.0-or-later
#include "CommandGuard.h"

#include "DialogService.h"
#include "WindowTexts.h"

#include <exception>

namespace velloquin::ui {

void runCommand(TDialogService& dialogs, QWidget* parent, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        dialogs.errorBox(parent, errorBoxText(QString::fromUtf8(error.what())));
    }
}

} // namespace velloquin::ui
