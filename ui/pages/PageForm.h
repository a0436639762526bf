// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;
class QPushButton;

namespace velloquin::ui {

class TDialogService;
class THoverButton;

// The rows the File, Hide and Extract pages are made of.

// A bold field label (11 point), at the start of `row` of a three-column grid.
QLabel* addFieldLabel(QGridLayout* grid, int row, const QString& text, int columnSpan);

enum class TLabelPlace { Above, Beside };

// A path field with its "Choose..." button after it, and its label above it
// (taking a row of its own) or before it. The field's accessible name comes
// from its label. Returns the row after the last one used.
struct TPathRow {
    QLineEdit* field;
    THoverButton* chooseButton;
    int nextRow;
};
TPathRow addPathRow(QGridLayout* grid, int row, TLabelPlace place, const QString& label, const QString& fieldName,
                    const QString& buttonName);

// What a "Choose..." button asks with. Choosing a path puts it in the field;
// cancelling changes nothing.
enum class TChooseDialog { Open, OpenFromFirstFilter, Save, SaveWarningIfExists };
void connectChooseButton(TDialogService& dialogs, QPushButton* button, QLineEdit* field, const QString& title,
                         TChooseDialog dialog);

// A hint line in the normal type, under a field, across the grid.
QLabel* addHint(QGridLayout* grid, int row, const QString& text);

// Brings the page holding `widget` to the front of `pages`.
void showPageOf(QTabWidget* pages, QWidget* widget);

} // namespace velloquin::ui
