// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReplaceQuestion.h"

#include "DialogService.h"

#include <QFileInfo>

namespace velloquin::ui {

bool confirmReplacing(TDialogService& dialogs, QWidget* parent, const QString& path) {
    return !QFileInfo(path).isFile() ||
           dialogs.confirmBox(parent,
                              QStringLiteral("\"%1\" already exists. Do you want to overwrite this file?").arg(path));
}

} // namespace velloquin::ui
