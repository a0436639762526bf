// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace velloquin::ui {

class TDialogService;

// The "Hide File-in-File" page: carrier, embed file, output and special password.
class THidePage : public QWidget {
    Q_OBJECT

public:
    THidePage(TDialogService& dialogs, QWidget* parent = nullptr);

    QLineEdit* carrierField() const { return m_carrier; }
    QLineEdit* embedField() const { return m_embed; }
    QLineEdit* outputField() const { return m_output; }
    QLineEdit* specialPasswordField() const { return m_specialPassword; }
    QPushButton* encryptButton() const { return m_encrypt; }

private:
    TDialogService& m_dialogs;
    QLineEdit* m_carrier;
    QLineEdit* m_embed;
    QLineEdit* m_output;
    QLineEdit* m_specialPassword;
    QPushButton* m_encrypt;
};

} // namespace velloquin::ui
