// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace velloquin::settings {
class TSettingsStore;
}

namespace velloquin::ui {

class TDialogService;

// The preferences window: the passwords, the cipher key and the editor's
// font. Not modal; it deletes itself when closed.
class TfrmPrefs : public QDialog {
    Q_OBJECT

public:
    TfrmPrefs(TDialogService& dialogs, settings::TSettingsStore& store, QPlainTextEdit* editor,
              QWidget* parent = nullptr);

signals:
    // The settings were saved; the format of new encryptions may have changed.
    void saved();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fitContent();
    void FormShow();
    void btnSaveClick();
    // Select the entry, added when the list lacks it.
    void selectFace(const QString& face);
    void selectColor(int color);
    // Whether the protected password can be stored; says why not otherwise.
    bool checkProtectedPassword(const QString& password);
    void showPasswordStrength();
    // The protected password's strength, with the other passwords as the words tried first.
    double protectedPasswordBits(const QString& password) const;
    // Where secrets are kept, and why not in the secret store when they are not.
    void showSecretPlace();

    TDialogService& m_dialogs;
    settings::TSettingsStore& m_store;
    QPlainTextEdit* m_editor;
    QLineEdit* m_epass;
    QLineEdit* m_confirmep;
    QLineEdit* m_dpass;
    QLineEdit* m_ppass;
    QLineEdit* m_confirmpp;
    QLabel* m_strength;
    QLineEdit* m_cipherKey;
    QRadioButton* m_compatibleFormat;
    QRadioButton* m_protectedFormat;
    QComboBox* m_fontFace;
    QComboBox* m_fontColor;
    QSpinBox* m_fontSize;
    QLabel* m_secretPlace;
    QLabel* m_keyNote;
    QWidget* m_content = nullptr;
    bool m_shown = false;
};

} // namespace velloquin::ui
