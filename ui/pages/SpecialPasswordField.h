// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

class QCheckBox;
class QGridLayout;

namespace velloquin::ui {

// The special password of the Hide and Extract pages: masked, with a "Show"
// toggle beside it. Returns the field.
QLineEdit* addSpecialPasswordRow(QGridLayout* grid, int row, const QString& fieldName);

} // namespace velloquin::ui
