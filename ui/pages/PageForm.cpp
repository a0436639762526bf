// SPDX-License-Identifier: GPL-3.0-or-later
#include "PageForm.h"

#include "CommandGuard.h"
#include "DialogService.h"
#include "HoverButton.h"
#include "PaintedIcons.h"
#include "PathField.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace velloquin::ui {

QLabel* addFieldLabel(QGridLayout* grid, int row, const QString& text, int columnSpan) {
    auto* label = new QLabel(text);
    QFont bold = label->font();
    bold.setBold(true);
    bold.setPointSize(11);
    label->setFont(bold);
    grid->addWidget(label, row, 0, 1, columnSpan);
    return label;
}

TPathRow addPathRow(QGridLayout* grid, int row, TLabelPlace place, const QString& label, const QString& fieldName,
                    const QString& buttonName) {
    const bool above = place == TLabelPlace::Above;
    QLabel* title = addFieldLabel(grid, row, label, above ? 3 : 1);
    const int fieldRow = above ? row + 1 : row;
    auto* field = new TPathField;
    field->setObjectName(fieldName);
    field->setAccessibleName(label);
    title->setBuddy(field);
    auto* button = new THoverButton(buttonName, QStringLiteral("Choose..."));
    button->setIcon(glyphIcon(TGlyph::OpenFile));
    button->setAccessibleName(QStringLiteral("Choose ") + label);
    grid->addWidget(field, fieldRow, above ? 0 : 1, 1, above ? 2 : 1);
    grid->addWidget(button, fieldRow, 2);
    return {field, button, fieldRow + 1};
}

void connectChooseButton(TDialogService& dialogs, QPushButton* button, QLineEdit* field, const QString& title,
                         TChooseDialog dialog) {
    QObject::connect(button, &QPushButton::clicked, field, [&dialogs, field, title, dialog] {
        QWidget* window = field->window();
        runCommand(dialogs, window, [&] {
            if (dialog == TChooseDialog::OpenFromFirstFilter) {
                dialogs.resetOpenFilter();
            }
            const bool open = dialog == TChooseDialog::Open || dialog == TChooseDialog::OpenFromFirstFilter;
            const auto path = open ? dialogs.openFileName(window, title) : dialogs.saveFileName(window, title);
            if (!path) {
                return;
            }
            field->setText(*path);
            if (dialog == TChooseDialog::SaveWarningIfExists && QFileInfo::exists(*path)) {
                dialogs.messageBox(window, QStringLiteral("Warning: this file already exists."));
            }
        });
    });
}

QLabel* addHint(QGridLayout* grid, int row, const QString& text) {
    auto* hint = new QLabel(text);
    hint->setWordWrap(true);
    grid->addWidget(hint, row, 0, 1, 3);
    return hint;
}

void showPageOf(QTabWidget* pages, QWidget* widget) {
    // A page may sit inside a scroll area: its tab is the ancestor that the pages hold.
    for (QWidget* candidate = widget; candidate != nullptr; candidate = candidate->parentWidget()) {
        if (pages->indexOf(candidate) >= 0) {
            pages->setCurrentWidget(candidate);
            return;
        }
    }
}

} // namespace velloquin::ui
