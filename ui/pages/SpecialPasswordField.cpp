// SPDX-License-Identifier: GPL-3.0-or-later
#include "SpecialPasswordField.h"

#include "PageForm.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>

namespace velloquin::ui {

QLineEdit* addSpecialPasswordRow(QGridLayout* grid, int row, const QString& fieldName) {
    const QString label = QStringLiteral("Special password:");
    QLabel* title = addFieldLabel(grid, row, label, 3);
    auto* field = new QLineEdit;
    field->setObjectName(fieldName);
    field->setAccessibleName(label);
    field->setEchoMode(QLineEdit::Password);
    title->setBuddy(field);
    auto* show = new QCheckBox(QStringLiteral("Show"));
    show->setObjectName(fieldName + QStringLiteral("Show"));
    show->setAccessibleName(QStringLiteral("Show the special password"));
    QObject::connect(show, &QCheckBox::toggled, field,
                     [field](bool visible) { field->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password); });
    grid->addWidget(field, row + 1, 0);
    grid->addWidget(show, row + 1, 1);
    addHint(grid, row + 2, QStringLiteral("Must be at least 10 characters long."));
    return field;
}

} // namespace velloquin::ui
