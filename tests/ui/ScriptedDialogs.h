// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DialogService.h"

#include <QStringList>
#include <deque>

namespace velloquin::test {

// Answers the window's dialogs the way a user would, from answers queued by
// the test, and records every box shown. A dialog nobody prepared an answer
// for counts as cancelled, and is recorded too.
class ScriptedDialogs : public ui::TDialogService {
public:
    struct Box {
        QString kind; // "message", "warning", "confirm", "choice", "error", "input", "open", "save"
        QString title;
        QString text;
        // For a confirmation, the button Enter presses: "Yes" or "No".
        QString defaultButton = {};
    };

    std::deque<std::optional<QString>> fileAnswers;
    std::deque<std::optional<QString>> inputAnswers;
    std::deque<bool> confirmAnswers;
    // Indexes of the choices a user picks; none is Cancel.
    std::deque<std::optional<int>> choiceAnswers;
    std::vector<Box> boxes;
    int beeps = 0;

    // The texts of the boxes shown, of every kind but file dialogs.
    QStringList texts() const;
    void clear();

    void messageBox(QWidget* parent, const QString& text) override;
    void warningBox(QWidget* parent, const QString& title, const QString& text) override;
    bool confirmBox(QWidget* parent, const QString& text) override;
    bool confirmBoxDefaultNo(QWidget* parent, const QString& text) override;
    std::optional<int> choiceBox(QWidget* parent, const QString& text, const QStringList& choices) override;
    void errorBox(QWidget* parent, const QString& text) override;
    void beep() override;
    std::optional<QString> inputBox(QWidget* parent, const QString& caption, const QString& prompt,
                                    bool masked) override;
    std::optional<QString> openFileName(QWidget* parent, const QString& title) override;
    std::optional<QString> saveFileName(QWidget* parent, const QString& title) override;
    void resetOpenFilter() override { ++filterResets; }

    int filterResets = 0;

private:
    bool takeConfirmAnswer();
};

} // namespace velloquin::test
