// SPDX-License-Identifier: GPL-3.0-or-later
#include "HidePage.h"

#include "HoverButton.h"
#include "PageForm.h"
#include "SpecialPasswordField.h"

#include <QGridLayout>
#include <QLineEdit>

namespace velloquin::ui {

THidePage::THidePage(TDialogService& dialogs, QWidget* parent) : QWidget(parent), m_dialogs(dialogs) {
    setObjectName(QStringLiteral("tabFileinFile"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 16, 16, 16);
    const TPathRow carrier = addPathRow(grid, 0, TLabelPlace::Above, QStringLiteral("Input (carrier) file:"),
                                        QStringLiteral("txtIP1hide"), QStringLiteral("btnChooseHC"));
    const TPathRow embed = addPathRow(grid, carrier.nextRow, TLabelPlace::Above,
                                      QStringLiteral("Input file:  (file to embed into carrier file)"),
                                      QStringLiteral("txtEmbedFile"), QStringLiteral("btnSelectEmbed"));
    addHint(grid, embed.nextRow,
            QStringLiteral("You may leave this blank and type freeform text in the Text window (see Text tab above)."));
    const TPathRow output =
        addPathRow(grid, embed.nextRow + 1, TLabelPlace::Above, QStringLiteral("Output (carrier + hidden) file:"),
                   QStringLiteral("txtOP1hide"), QStringLiteral("btnChooseHCO"));
    m_carrier = carrier.field;
    m_embed = embed.field;
    m_output = output.field;
    m_specialPassword = addSpecialPasswordRow(grid, output.nextRow, QStringLiteral("txtSpecialPass"));
    m_encrypt = new THoverButton(QStringLiteral("btnEncrypt"), QStringLiteral("&Encrypt"));
    m_encrypt->setAccessibleName(QStringLiteral("Encrypt"));
    m_encrypt->setMinimumHeight(33);
    grid->addWidget(m_encrypt, output.nextRow + 3, 1);
    grid->setRowStretch(output.nextRow + 4, 1);
    grid->setColumnStretch(0, 1);

    connectChooseButton(m_dialogs, carrier.chooseButton, m_carrier, QStringLiteral("Select Input (carrier) File"),
                        TChooseDialog::Open);
    connectChooseButton(m_dialogs, embed.chooseButton, m_embed, QStringLiteral("Select Input (embed) File"),
                        TChooseDialog::OpenFromFirstFilter);
    connectChooseButton(m_dialogs, output.chooseButton, m_output, QStringLiteral("Select Output File"),
                        TChooseDialog::SaveWarningIfExists);
}

} // namespace velloquin::ui
