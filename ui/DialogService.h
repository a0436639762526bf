// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace velloquin::ui {

// The window system's modal services that the commands use: message boxes,
// the beep, the input box and the file dialogs. The program uses the real
// ones; tests answer them the way a user would.
class TDialogService {
public:
    virtual ~TDialogService() = default;

    // Titled "Velloquin", one OK button, no icon.
    virtual void messageBox(QWidget* parent, const QString& text) = 0;
    // Titled `title` (the main window's caption), warning icon, OK.
    virtual void warningBox(QWidget* parent, const QString& title, const QString& text) = 0;
    // Titled "Confirm", question icon, Yes and No; true for Yes.
    virtual bool confirmBox(QWidget* parent, const QString& text) = 0;
    // The same with No as the default button, for a question whose Yes takes
    // a risk: Enter, or a hurried click on the default, keeps the safe answer.
    virtual bool confirmBoxDefaultNo(QWidget* parent, const QString& text) = 0;
    // Titled "Confirm", question icon, a button for each of `choices` and
    // Cancel; the index of the choice, none on Cancel.
    virtual std::optional<int> choiceBox(QWidget* parent, const QString& text, const QStringList& choices) = 0;
    // An error a command did not handle, titled "Velloquin".
    virtual void errorBox(QWidget* parent, const QString& text) = 0;
    virtual void beep() = 0;
    // The entered text on OK, none on Cancel. `masked` hides what is typed.
    virtual std::optional<QString> inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                            bool masked) = 0;
    // The chosen path, none when cancelled. The save dialog appends ".txt" to
    // a name typed without a suffix and does not ask before overwriting.
    virtual std::optional<QString> openFileName(QWidget* parent, const QString& title) = 0;
    // The next open dialog starts on the first filter entry again.
    virtual void resetOpenFilter() = 0;
    virtual std::optional<QString> saveFileName(QWidget* parent, const QString& title) = 0;
};

} // namespace velloquin::ui
