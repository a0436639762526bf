// SPDX-License-Identifier: GPL-3.0-or-later
#include "PreferencesDialog.h"

#include "ColorText.h"
#include "CommandGuard.h"
#include "DialogService.h"
#include "EditorFont.h"
#include "HoverButton.h"
#include "PasswordStrength.h"
#include "Readability.h"
#include "ScreenFit.h"
#include "SecretText.h"
#include "SettingsAccess.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace velloquin::ui {

namespace {

constexpr int kWidth = 433;

using settings::TColor;

QIcon swatch(const QColor& color) {
    QPixmap square(16, 16);
    square.fill(color);
    QPainter painter(&square);
    painter.setPen(Qt::darkGray);
    painter.drawRect(0, 0, 15, 15);
    return square;
}

QString colorText(TColor color) {
    return QString::fromStdString(settings::ColorToText(color));
}

QLineEdit* maskedField(const QString& name, const QString& label) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setAccessibleName(label);
    field->setEchoMode(QLineEdit::Password);
    return field;
}

QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    QPalette maroon = label->palette();
    maroon.setColor(QPalette::WindowText, readableOn(QColor(128, 0, 0), maroon.color(QPalette::Window)));
    label->setPalette(maroon);
    return label;
}

} // namespace

TfrmPrefs::TfrmPrefs(TDialogService& dialogs, settings::TSettingsStore& store, QPlainTextEdit* editor, QWidget* parent)
    : QDialog(parent), m_dialogs(dialogs), m_store(store), m_editor(editor) {
    setObjectName(QStringLiteral("frmPrefs"));
    setWindowTitle(QStringLiteral("Velloquin - Preferences"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);

    // Fields and notes scroll when the screen is too small for them; the buttons stay in view.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    const auto addField = [layout](const QString& label, QWidget* field) {
        auto* title = new QLabel(label);
        title->setBuddy(field);
        layout->addWidget(title);
        layout->addWidget(field);
    };
    m_epass = maskedField(QStringLiteral("epass"), QStringLiteral("Encryption password:"));
    addField(QStringLiteral("Encryption password:"), m_epass);
    layout->addWidget(note(QStringLiteral("NOTE:  You must remember this!  If you forget this, you will not be able "
                                          "to open your encrypted files!  This is used to decrypt files.")));
    m_confirmep = maskedField(QStringLiteral("confirmep"), QStringLiteral("Retype for confirmation:"));
    addField(QStringLiteral("Retype for confirmation:"), m_confirmep);
    m_dpass = maskedField(QStringLiteral("dpass"), QStringLiteral("Decryption password:"));
    addField(QStringLiteral("Decryption password:"), m_dpass);
    layout->addWidget(note(
        QStringLiteral("Use this as the default password to decrypt all files.  You can change this at any time.")));
    auto* formatGroup = new QGroupBox(QStringLiteral("Format for new encryptions:"));
    formatGroup->setObjectName(QStringLiteral("GrpFormat"));
    auto* formatLayout = new QVBoxLayout(formatGroup);
    const auto addFormat = [formatLayout](const QString& name, const QString& label, const QString& text) {
        auto* choice = new QRadioButton(label);
        choice->setObjectName(name);
        auto* explanation = new QLabel(text);
        explanation->setWordWrap(true);
        explanation->setIndent(choice->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                               choice->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing));
        choice->setAccessibleDescription(text);
        formatLayout->addWidget(choice);
        formatLayout->addWidget(explanation);
        return choice;
    };
    m_compatibleFormat = addFormat(
        QStringLiteral("rbCompatible"), QStringLiteral("Compatible (Velloquin 1.04)"),
        QStringLiteral("Readable by every Velloquin. The cipher key guards the content; a wrong password or a changed "
                       "file goes unnoticed, and anyone who knows how a file begins can recover its password."));
    m_protectedFormat = addFormat(
        QStringLiteral("rbProtected"), QStringLiteral("Protected (recommended)"),
        QStringLiteral("Its own password alone locks it, the cipher key plays no part; a wrong password or any change "
                       "is detected. Each format has a password of its own: the protected password never opens a "
                       "compatible file, nor the passwords above a protected one. Once a protected password is "
                       "stored, Velloquin asks before it reads a compatible file or text, whichever format is chosen "
                       "here."));
    m_compatibleFormat->setChecked(true);
    // The protected format's own password: the compatible passwords above are
    // as good as public once a compatible file is about.
    const int indent = m_protectedFormat->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) +
                       m_protectedFormat->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
    auto* protectedFields = new QFormLayout;
    protectedFields->setContentsMargins(indent, 0, 0, 0);
    m_ppass = maskedField(QStringLiteral("ppass"), QStringLiteral("Protected password:"));
    protectedFields->addRow(QStringLiteral("Protected password:"), m_ppass);
    m_confirmpp = maskedField(QStringLiteral("confirmpp"), QStringLiteral("Retype protected password:"));
    protectedFields->addRow(QStringLiteral("Retype:"), m_confirmpp);
    m_strength = new QLabel;
    m_strength->setObjectName(QStringLiteral("lblStrength"));
    m_strength->setWordWrap(true);
    protectedFields->addRow(m_strength);
    formatLayout->addLayout(protectedFields);
    for (QLineEdit* field : {m_ppass, m_epass, m_dpass}) {
        connect(field, &QLineEdit::textChanged, this, &TfrmPrefs::showPasswordStrength);
    }
    connect(m_protectedFormat, &QRadioButton::toggled, this, &TfrmPrefs::showPasswordStrength);
    layout->addWidget(formatGroup);

    m_cipherKey = maskedField(QStringLiteral("txtCipherKey"), QStringLiteral("Cipher key:"));
    addField(QStringLiteral("Cipher key:"), m_cipherKey);
    m_keyNote = new QLabel;
    m_keyNote->setObjectName(QStringLiteral("lblCipherKeyNote"));
    m_keyNote->setWordWrap(true);
    layout->addWidget(m_keyNote);
    m_secretPlace = new QLabel;
    m_secretPlace->setObjectName(QStringLiteral("lblSecretPlace"));
    m_secretPlace->setWordWrap(true);
    layout->addWidget(m_secretPlace);

    auto* fontGroup = new QGroupBox(QStringLiteral("  Font  Preferences  "));
    fontGroup->setObjectName(QStringLiteral("GrpFont"));
    auto* fontForm = new QFormLayout(fontGroup);
    m_fontFace = new QComboBox;
    m_fontFace->setObjectName(QStringLiteral("cboFontFace"));
    m_fontFace->setAccessibleName(QStringLiteral("Font Face:"));
    m_fontFace->setMaxVisibleItems(10);
    m_fontFace->addItems(plainFontFamilies(QFontDatabase::families()));
    fontForm->addRow(QStringLiteral("Font Face:"), m_fontFace);
    m_fontColor = new QComboBox;
    m_fontColor->setObjectName(QStringLiteral("cboFontColor"));
    m_fontColor->setAccessibleName(QStringLiteral("Font Color:"));
    m_fontColor->setMaxVisibleItems(10);
    for (const TColor color : settings::NamedColors()) {
        m_fontColor->addItem(swatch(toQColor(color)), colorText(color).mid(2), color);
    }
    fontForm->addRow(QStringLiteral("Font Color:"), m_fontColor);
    m_fontSize = new QSpinBox;
    m_fontSize->setObjectName(QStringLiteral("seFontSz"));
    m_fontSize->setAccessibleName(QStringLiteral("Font Size:"));
    m_fontSize->setRange(4, 100);
    fontForm->addRow(QStringLiteral("Font Size:"), m_fontSize);
    layout->addWidget(fontGroup);
    // What the editor uses, so that Save without a change keeps it: its font,
    // and the palette's text colour until a setting names another.
    selectFace(m_editor->font().family());
    selectColor(colorFromText(QStringLiteral("clWindowText")));
    m_fontSize->setValue(QFontInfo(m_editor->font()).pointSize());

    auto* buttons = new QDialogButtonBox;
    auto* save = new THoverButton(QStringLiteral("btnSave"), QStringLiteral("&Save"));
    save->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    auto* cancel = new THoverButton(QStringLiteral("btnCancel"), QStringLiteral("&Cancel"));
    cancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    cancel->setHoverColor(QColor(255, 0, 0));
    buttons->addButton(save, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    auto* scroll = scrollable(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, outer->contentsMargins().bottom());
    outer->addWidget(scroll);
    buttons->setContentsMargins(layout->contentsMargins().left(), 0, layout->contentsMargins().right(), 0);
    outer->addWidget(buttons);
    connect(save, &QPushButton::clicked, this, [this] { runCommand(m_dialogs, this, [this] { btnSaveClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    m_content = content;
    setMinimumWidth(std::min(kWidth, content->minimumSizeHint().width()));
    resize(kWidth, 477);
}

void TfrmPrefs::fitContent() {
    // Measured once styled: tall enough to show every field without scrolling
    // where the screen allows, and never beyond the screen. The width is taken
    // as if the scroll bar were there, so that the texts wrap no further once
    // it is gone.
    const QWidget* viewport = m_content->parentWidget();
    const int chrome = height() - viewport->height();
    const int width = viewport->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int needed = std::max(m_content->layout()->totalHeightForWidth(width), m_content->minimumSizeHint().height());
    resize(this->width(), std::max(height(), needed + chrome));
    fitOnScreen(this, TScreenPlace::Centre);
}

void TfrmPrefs::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        runCommand(m_dialogs, this, [this] { FormShow(); });
        // After FormShow, which fills in the notes on where secrets are kept.
        fitContent();
    }
}

void TfrmPrefs::FormShow() {
    const bool keyring = m_store.SecretStorage() == settings::TSecretStorage::SecretStore;
    const QString keyRole =
        QStringLiteral("In the compatible format the cipher key is what protects your text: the password changes "
                       "only its first block. The protected format does not use it. ");
    // Without a store the built-in key is never assumed: the user's own key may be in the store that is silent.
    m_keyNote->setText(keyRole + (keyring ? QStringLiteral("Leave it empty for the built-in key.")
                                          : QStringLiteral("The compatible format needs it entered here for this "
                                                           "session, since yours may be in the secret store.")));
    showSecretPlace();
    const QString ep = readSetting(m_store, settings::kEncryptionPassword);
    if (!isMissing(ep)) {
        m_epass->setText(ep);
        m_confirmep->setText(ep);
    }
    const QString dp = readSetting(m_store, settings::kDecryptionPassword);
    if (!isMissing(dp)) {
        m_dpass->setText(dp);
    }
    const QString pp = readSetting(m_store, settings::kProtectedPassword);
    if (!isMissing(pp)) {
        m_ppass->setText(pp);
        m_confirmpp->setText(pp);
    }
    showPasswordStrength();
    const QString ck = readSetting(m_store, settings::kCipherKey);
    if (!isMissing(ck)) {
        m_cipherKey->setText(ck);
    }
    (encryptionFormat(m_store) == TEncryptionFormat::Protected ? m_protectedFormat : m_compatibleFormat)
        ->setChecked(true);
    const QString face = readSetting(m_store, settings::kFontFace);
    if (!isMissing(face)) {
        selectFace(face);
    }
    const QString color = readSetting(m_store, settings::kFontColor);
    if (!isMissing(color)) {
        selectColor(colorFromText(color));
    }
    const QString size = readSetting(m_store, settings::kFontSize);
    if (!isMissing(size)) {
        m_fontSize->setValue(settingInteger(size));
    }
}

void TfrmPrefs::showSecretPlace() {
    if (m_store.SecretStorage() == settings::TSecretStorage::SecretStore) {
        m_secretPlace->setText(QStringLiteral("Passwords and the cipher key are kept in the desktop's secret store."));
        return;
    }
    m_secretPlace->setText(QStringLiteral("No secret store keeps them (%1): passwords and the cipher key are kept "
                                          "only until Velloquin ends. Start or unlock the desktop's keyring, or "
                                          "create its login keyring, to keep them.")
                               .arg(m_store.SecretStoreProblem()));
}

void TfrmPrefs::selectFace(const QString& face) {
    int index = m_fontFace->findText(plainFontFamilies({face}).front());
    if (index < 0) {
        // A face the font system does not list (an alias, or one not
        // installed) is still the one asked for: Save keeps it.
        m_fontFace->addItem(face);
        index = m_fontFace->count() - 1;
    }
    m_fontFace->setCurrentIndex(index);
}

void TfrmPrefs::selectColor(TColor color) {
    int index = m_fontColor->findData(color);
    if (index < 0) {
        // A colour picked elsewhere stays selectable as it is.
        m_fontColor->addItem(swatch(toQColor(color)), colorText(color), color);
        index = m_fontColor->count() - 1;
    }
    m_fontColor->setCurrentIndex(index);
}

void TfrmPrefs::showPasswordStrength() {
    const QString password = m_ppass->text();
    if (password.isEmpty()) {
        // An empty row would leave a gap under the fields.
        m_strength->setVisible(m_protectedFormat->isChecked());
        m_strength->setText(QStringLiteral("The protected format needs a password of its own."));
        return;
    }
    m_strength->setVisible(true);
    const double bits = protectedPasswordBits(password);
    const QString estimate = QStringLiteral("Strength: about %1 bits of guessing work.").arg(static_cast<int>(bits));
    m_strength->setText(bits < kWeakPasswordBits
                            ? estimate + QStringLiteral(" Weak: Save asks before it keeps it; a few unrelated words "
                                                        "make a far stronger password.")
                            : estimate);
}

double TfrmPrefs::protectedPasswordBits(const QString& password) const {
    // The compatible passwords are the first words an attacker tries: a
    // compatible file gives its password away.
    const SecretBuffer secret = utf8Secret(password);
    const SecretBuffer encryption = utf8Secret(m_epass->text());
    const SecretBuffer decryption = utf8Secret(m_dpass->text());
    const std::string_view otherSecrets[] = {encryption.view(), decryption.view()};
    return passwordStrengthBits(secret.view(), otherSecrets);
}

bool TfrmPrefs::checkProtectedPassword(const QString& password) {
    const auto refuse = [this](const QString& why) {
        m_dialogs.beep();
        m_dialogs.messageBox(this, why);
        return false;
    };
    if (password != m_confirmpp->text()) {
        return refuse(QStringLiteral("Sorry, the Protected password and its retyped copy do not match.  Please "
                                     "re-enter them."));
    }
    if (password.isEmpty()) {
        return !m_protectedFormat->isChecked() ||
               refuse(QStringLiteral("The protected format needs a password of its own: enter one."));
    }
    if (password.size() < settings::kMinProtectedPasswordLength) {
        return refuse(QStringLiteral("The protected password must be at least %1 characters long.")
                          .arg(settings::kMinProtectedPasswordLength));
    }
    if (password == m_epass->text() || password == m_dpass->text()) {
        return refuse(QStringLiteral("The protected password must differ from the encryption and decryption "
                                     "passwords, since a compatible file gives its password away to anyone who "
                                     "knows how the file begins."));
    }
    // A stored password was asked about when it was chosen, or set with the
    // command-line tool's consent: only a new one is asked about.
    QString stored = readSetting(m_store, settings::kProtectedPassword);
    const bool unchanged = password == stored;
    settings::wipeSecret(stored);
    const double bits = protectedPasswordBits(password);
    if (!unchanged && bits < kWeakPasswordBits) {
        // Anyone holding a protected file can try guesses offline, without limit.
        const auto answer = m_dialogs.choiceBox(
            this,
            QStringLiteral(
                "The protected password is weak: about %1 bits of guessing work, under the %2 that Velloquin "
                "asks for. Anyone who has a protected file can try guesses at it without limit, and "
                "common words, names, dates and the passwords above come first. Keep it all the same?")
                .arg(static_cast<int>(bits))
                .arg(static_cast<int>(kWeakPasswordBits)),
            {QStringLiteral("Keep the weak password")});
        return answer.has_value();
    }
    return true;
}

void TfrmPrefs::btnSaveClick() {
    const QString password = m_epass->text();
    if (password != m_confirmep->text()) {
        m_dialogs.beep();
        m_dialogs.messageBox(this, QStringLiteral("Sorry, the Encryption password and confirmation do not match.  "
                                                  "Please re-enter them."));
        return;
    }
    const QString protectedPassword = m_ppass->text();
    if (!checkProtectedPassword(protectedPassword)) {
        return;
    }
    if (m_cipherKey->text().toUtf8().size() > static_cast<qsizetype>(settings::kMaxCipherKeyBytes)) {
        m_dialogs.beep();
        m_dialogs.messageBox(this, QStringLiteral("The cipher key must be at most 156 bytes long."));
        return;
    }
    // A store that answered can still fail to keep what is written: the
    // secrets then live in this session only, which the user has to know.
    const bool storeKept = m_store.SecretStorage() == settings::TSecretStorage::SecretStore;
    writeSetting(m_store, settings::kEncryptionPassword, password);
    writeSetting(m_store, settings::kDecryptionPassword, m_dpass->text());
    if (!protectedPassword.isEmpty() || !isMissing(readSetting(m_store, settings::kProtectedPassword))) {
        writeSetting(m_store, settings::kProtectedPassword, protectedPassword);
    }
    const QString storedKey = readSetting(m_store, settings::kCipherKey);
    if (!m_cipherKey->text().isEmpty() || !isMissing(storedKey)) {
        writeSetting(m_store, settings::kCipherKey, m_cipherKey->text());
    }
    if (storeKept && m_store.SecretStorage() != settings::TSecretStorage::SecretStore) {
        showSecretPlace();
        m_dialogs.errorBox(this, QStringLiteral("The desktop's secret store did not keep the passwords and the cipher "
                                                "key (%1). They are kept only until Velloquin ends. Start or unlock "
                                                "the desktop's keyring, or create its login keyring, and save them "
                                                "again after Velloquin starts anew.")
                                     .arg(m_store.SecretStoreProblem()));
    }
    writeEncryptionFormat(m_store, m_protectedFormat->isChecked() ? TEncryptionFormat::Protected
                                                                  : TEncryptionFormat::Compatible);
    writeSetting(m_store, settings::kFontFace, m_fontFace->currentText());
    setEditorFontFace(m_editor, m_fontFace->currentText());
    const auto color = static_cast<TColor>(m_fontColor->currentData().toInt());
    writeSetting(m_store, settings::kFontColor, colorText(color));
    setEditorFontColor(m_editor, toQColor(color));
    writeSetting(m_store, settings::kFontSize, QString::number(m_fontSize->value()));
    setEditorFontSize(m_editor, m_fontSize->value());
    emit saved();
    close();
}

} // namespace velloquin::ui
