// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExtractPage.h"

#include "HoverButton.h"
#include "PageForm.h"
#include "ScanProgressBar.h"
#include "SpecialPasswordField.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace velloquin::ui {

TExtractPage::TExtractPage(TDialogService& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("tabExtractMsg"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    const TPathRow carrier = addPathRow(grid, 0, TLabelPlace::Above, QStringLiteral("Input (carrier) file:"),
                                        QStringLiteral("txtIPextract"), QStringLiteral("btnIPextract"));
    const TPathRow output =
        addPathRow(grid, carrier.nextRow, TLabelPlace::Above, QStringLiteral("Output file to extract message to:"),
                   QStringLiteral("txtOPextract"), QStringLiteral("btnOPextract"));
    m_carrier = carrier.field;
    m_output = output.field;
    m_specialPassword = addSpecialPasswordRow(grid, output.nextRow, QStringLiteral("txtSPext"));
    m_extract = new THoverButton(QStringLiteral("btnExtractFile"), QStringLiteral("&Extract"));
    m_extract->setAccessibleName(QStringLiteral("Extract"));
    m_extract->setMinimumHeight(33);
    grid->addWidget(m_extract, output.nextRow + 3, 1);
    auto* progressLabel = new QLabel(QStringLiteral("Progress:"));
    progressLabel->setObjectName(QStringLiteral("progresslbl"));
    m_progress = new TScanProgressBar;
    progressLabel->setBuddy(m_progress);
    grid->addWidget(progressLabel, output.nextRow + 4, 0, 1, 3);
    grid->addWidget(m_progress, output.nextRow + 5, 0, 1, 2);
    grid->setRowStretch(output.nextRow + 6, 1);
    grid->setColumnStretch(0, 1);

    connectChooseButton(m_dialogs, carrier.chooseButton, m_carrier, QStringLiteral("Select Input File"),
                        TChooseDialog::Open);
    connectChooseButton(m_dialogs, output.chooseButton, m_output, QStringLiteral("Select Output File"),
                        TChooseDialog::SaveWarningIfExists);
}

} // namespace velloquin::ui
