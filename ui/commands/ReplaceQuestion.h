// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace velloquin::ui {

class TDialogService;

// Before a command writes `path`: when a file is there already, asks whether
// to replace it. True when nothing is there, or the user answers Yes. A pipe
// or a device is written to, not replaced, so it is not asked about. Save
// and the File page ask with this one question.
bool confirmReplacing(TDialogService& dialogs, QWidget* parent, const QString& path);

} // namespace velloquin::ui
