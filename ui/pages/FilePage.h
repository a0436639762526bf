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
    explicit TFilePage(TDialogService& dialogs, QWidget* parent = nullptr);

    QLineEdit* inputField() const { return m_inputFile; }
    QLineEdit* outputField() const { return m_outputFile; }
    // Names a new input that comes from outside the page (Open, a drop, the
    // command line), and empties the output field: the last run's output is
    // no output for this input, and would be replaced by its next run.
    void takeNewInput(const QString& path);

private:
    TDialogService& m_dialogs;
    QLineEdit* m_inputFile;
    QLineEdit* m_outputFile;
};

} // namespace velloquin::ui
