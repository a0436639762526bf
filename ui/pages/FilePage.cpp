// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilePage.h"

#include "HoverButton.h"
#include "PageForm.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace velloquin::ui {

TFilePage::TFilePage(TDialogService& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("tabNonText"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 24, 16, 16);
    grid->setVerticalSpacing(18);
    const TPathRow input = addPathRow(grid, 0, TLabelPlace::Beside, QStringLiteral("Input file:"),
                                      QStringLiteral("txtInputFile"), QStringLiteral("btnInputFile"));
    const TPathRow output = addPathRow(grid, input.nextRow, TLabelPlace::Beside, QStringLiteral("Output file:"),
                                       QStringLiteral("txtOutputFile"), QStringLiteral("btnOutputFile"));
    m_inputFile = input.field;
    m_outputFile = output.field;
    auto* note = addHint(grid, output.nextRow,
                         QStringLiteral("To encrypt, click the lock button near the top of this window.\n"
                                        "To decrypt, click the key button."));
    note->setContentsMargins(0, 24, 0, 0);
    grid->setRowStretch(output.nextRow + 1, 1);

    connectChooseButton(m_dialogs, input.chooseButton, m_inputFile, QStringLiteral("Input File"), TChooseDialog::Open);
    connectChooseButton(m_dialogs, output.chooseButton, m_outputFile, QStringLiteral("Outfile File to save to:"),
                        TChooseDialog::Save);
}

void TFilePage::takeNewInput(const QString& path) {
    m_inputFile->setText(path);
    m_outputFile->clear();
}

} // namespace velloquin::ui
