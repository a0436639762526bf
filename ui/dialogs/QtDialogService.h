// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DialogService.h"

namespace velloquin::ui {

// The dialogs of the desktop, through Qt. Each file dialog remembers the
// filter entry last chosen in it, and opens in the folder it was last used in.
class TQtDialogService : public TDialogService {
public:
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
    void resetOpenFilter() override { m_openFilter.clear(); }

private:
    QString m_openFilter;
    QString m_saveFilter;
    QString m_openFolder;
    QString m_saveFolder;
};

} // namespace velloquin::ui
