// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace velloquin::ui {

// The about window: version, a word on the program and the cipher, and links
// to the program's own documentation. Not modal; it deletes itself when closed.
class TfrmAbout : public QDialog {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace velloquin::ui
