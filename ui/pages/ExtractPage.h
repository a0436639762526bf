// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

namespace velloquin::ui {

class TDialogService;
class TScanProgressBar;

// The "Extract Msg-from-File" page: carrier, output, special password and the scan's progress.
class TExtractPage : public QWidget {
    Q_OBJECT

public:
    TExtractPage(TDialogService& dialogs, QWidget* parent = nullptr);

    QLineEdit* carrierField() const { return m_carrier; }
    QLineEdit* outputField() const { return m_output; }
    QLineEdit* specialPasswordField() const { return m_specialPassword; }
    QPushButton* extractButton() const { return m_extract; }
    TScanProgressBar* progressBar() const { return m_progress; }

private:
    TDialogService& m_dialogs;
    QLineEdit* m_carrier;
    QLineEdit* m_output;
    QLineEdit* m_specialPassword;
    QPushButton* m_extract;
    TScanProgressBar* m_progress;
};

} // namespace velloquin::ui
