// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLineEdit;

namespace velloquin::ui {

class TDialogService;

// The "File" page: the input and output paths of the file commands.
class TFilePage : public QWidget {
    Q_OBJECT

public:
    TFilePage(TDialogService& dialogs, QWidget* parent = nullptr);

    QLineEdit* inputField() const { return m_inputFile; }
    QLineEdit* outputField() const { return m_outputFile; }

private:
    TDialogService& m_dialogs;
    QLineEdit* m_inputFile;
    QLineEdit* m_outputFile;
};

} // namespace velloquin::ui
