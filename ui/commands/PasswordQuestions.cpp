// SPDX-License-Identifier: GPL-3.0-or-later
// The questions the Encrypt and Decrypt commands ask about passwords and
// inputs, and the secrets they read from the store.
#include "CryptCommands.h"
#include "DialogService.h"
#include "PasswordStrength.h"
#include "SecretText.h"
#include "SettingsAccess.h"
#include "SettingsErrors.h"
#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <QLabel>
#include <QMainWindow>
#include <algorithm>

namespace velloquin::ui {

// The format chosen in the settings picks which stored password new encryptions use.
QString TCryptCommands::encryptionPassword() const {
    return readSetting(*m_context.settings, encryptionFormat(*m_context.settings) == TEncryptionFormat::Protected
                                                ? settings::kProtectedPassword
                                                : settings::kEncryptionPassword);
}

// Protected format needs at least kMinProtectedPasswordLength characters and then passes the
// strength question; the compatible format needs at least two, so a one-character "a" is refused
// with a message.
bool TCryptCommands::checkEncryptionPassword() {
    if (encryptionFormat(*m_context.settings) == TEncryptionFormat::Protected) {
        const QString password = readSetting(*m_context.settings, settings::kProtectedPassword);
        if (isMissing(password) || password.size() < settings::kMinProtectedPasswordLength) {
            m_context.dialogs->messageBox(
                m_context.window, QStringLiteral("Protected password not valid.  The protected format has a "
                                                 "password of its own: please enter one using File->Preferences "
                                                 "menu."));
            return false;
        }
        // Only a password long enough to pass the length test reaches the strength question.
        return acceptProtectedPasswordStrength(password);
    }
    const QString password = readSetting(*m_context.settings, settings::kEncryptionPassword);
    if (isMissing(password) || password.size() < 2) {
        m_context.dialogs->messageBox(m_context.window,
                                      QStringLiteral("Encryption password not valid.  Please enter one using "
                                                     "File->Preferences menu."));
        return false;
    }
    return true;
}

// A stored protected password is used as it is; otherwise the user is asked, and a cancelled
// prompt gives an empty string that is refused below.
std::optional<SecretBuffer> TCryptCommands::protectedDecryptPassword() {
    QString password = readSetting(*m_context.settings, settings::kProtectedPassword);
    if (isMissing(password)) {
        password = m_context.dialogs
                       ->inputBox(m_context.window, QStringLiteral("Protected Password"),
                                  QStringLiteral("Enter password:"), true)
                       .value_or(QString());
    }
    if (password.isEmpty()) {
        m_context.dialogs->messageBox(m_context.window, QStringLiteral("Password not valid"));
        return std::nullopt;
    }
    // The password goes into a SecretBuffer before the QString is wiped, so after return only the
    // buffer holds it.
    SecretBuffer secret = utf8Secret(password);
    settings::wipeSecret(password);
    return secret;
}

// No message on cancel or empty input: the decryption jobs take nullopt as the user giving up and
// report the original failure.
std::optional<SecretBuffer> TCryptCommands::askInputPassword(const QString& what) {
    QString password =
        m_context.dialogs
            ->inputBox(m_context.window, QStringLiteral("Decryption Password"),
                       QStringLiteral("Your password does not open %1. Enter its own password:").arg(what), true)
            .value_or(QString());
    if (password.isEmpty()) {
        return std::nullopt;
    }
    SecretBuffer secret = utf8Secret(password);
    settings::wipeSecret(password);
    return secret;
}

// Below kWeakPasswordBits the user is asked with No as the default; a refusal leaves the status
// pane saying nothing was encrypted.
bool TCryptCommands::acceptProtectedPasswordStrength(const QString& password) {
    const double bits =
        strengthBesideStoredSecrets(password, {settings::kEncryptionPassword, settings::kDecryptionPassword});
    if (bits >= kWeakPasswordBits) {
        return true;
    }
    // Yes is the risky answer: anyone who gets the output can try guesses at it.
    if (m_context.dialogs->confirmBoxDefaultNo(
            m_context.window,
            QStringLiteral("Your protected password is easy to guess: about %1 bits of guessing work, where %2 are "
                           "wanted. Anyone who gets the encrypted output can try guesses at it. A few unrelated "
                           "words, none of them your other passwords, make a far stronger one (File > "
                           "Preferences).\n\nEncrypt with it anyway?")
                .arg(static_cast<int>(bits))
                .arg(static_cast<int>(kWeakPasswordBits)))) {
        return true;
    }
    m_context.statusPane->setText(QStringLiteral("Nothing was encrypted..."));
    return false;
}

// Each stored key is read and, when present, copied into a UTF-8 buffer; every read QString is
// wiped, even a missing one, before the next key is read.
double TCryptCommands::strengthBesideStoredSecrets(const QString& password,
                                                   std::initializer_list<std::string_view> storedKeys) {
    std::vector<SecretBuffer> others;
    for (const std::string_view key : storedKeys) {
        QString stored = readSetting(*m_context.settings, key);
        if (!isMissing(stored)) {
            others.push_back(utf8Secret(stored));
        }
        settings::wipeSecret(stored);
    }
    // The views point into `others`, so `others` must stay unchanged and alive until the strength
    // call returns.
    std::vector<std::string_view> words(others.size());
    std::transform(others.begin(), others.end(), words.begin(), [](const SecretBuffer& other) { return other.view(); });
    // The temporary buffer from utf8Secret lives until the end of this full expression, so its
    // view stays valid for the whole call.
    return passwordStrengthBits(utf8Secret(password).view(), words);
}

bool TCryptCommands::confirmCompatibleInput(const QString& what, const QString& changed) {
    // A forged compatible input needs no password at all: once the user
    // keeps a protected password, reading one is the user's choice, whichever
    // format new encryptions use.
    const bool protectedInUse = encryptionFormat(*m_context.settings) == TEncryptionFormat::Protected ||
                                !isMissing(readSetting(*m_context.settings, settings::kProtectedPassword));
    // With no protected password kept and the compatible format chosen, the input is read without
    // asking.
    return !protectedInUse ||
           m_context.dialogs->confirmBox(m_context.window,
                                         QStringLiteral("%1 is in the compatible format: %2 or a wrong password "
                                                        "cannot be detected. Decrypt it anyway?")
                                             .arg(what, changed));
}

// Refuses an empty password, and refuses the stored protected password when it is the one given
// for compatible decryption.
bool TCryptCommands::obtainUsableDecryptPassword() {
    ObtainDecryptPassword();
    if (DecryptPassword.isEmpty()) {
        // Cancel at the prompt, or an empty "dp": the IV would come from nothing.
        m_context.dialogs->messageBox(m_context.window, QStringLiteral("Password not valid"));
        return false;
    }
    QString stored = readSetting(*m_context.settings, settings::kProtectedPassword);
    // A missing stored value never matches, so an unset protected password cannot block
    // decryption.
    const bool protectedOne = !isMissing(stored) && stored == DecryptPassword;
    settings::wipeSecret(stored);
    if (protectedOne) {
        // The compatible format gives its password away to anyone who knows
        // the start of one file; the protected password must never be one.
        const bool typed = isMissing(readSetting(*m_context.settings, settings::kDecryptionPassword));
        // DecryptPassword is wiped before returning false, so the refused password does not stay
        // in the member.
        settings::wipeSecret(DecryptPassword);
        m_context.dialogs->messageBox(
            m_context.window,
            (typed ? QStringLiteral("That is your protected password. ")
                   : QStringLiteral("The stored decryption password is your protected password. ")) +
                QStringLiteral("The compatible format cannot keep a password secret: anyone who knows how one "
                               "file starts can recover it. Nothing was decrypted; use the compatible "
                               "password%1.")
                    .arg(typed ? QString() : QStringLiteral(", and change it in File > Preferences")));
        return false;
    }
    return true;
}

// The previous value is wiped first; a stored decryption password takes precedence over the
// prompt, and a cancelled prompt leaves DecryptPassword empty.
void TCryptCommands::ObtainDecryptPassword() {
    settings::wipeSecret(DecryptPassword);
    const QString stored = readSetting(*m_context.settings, settings::kDecryptionPassword);
    if (!isMissing(stored)) {
        DecryptPassword = stored;
        return;
    }
    DecryptPassword =
        m_context.dialogs
            ->inputBox(m_context.window, QStringLiteral("Decryption Password"), QStringLiteral("Enter password:"), true)
            .value_or(QString());
}

// A settings error from the store becomes a runtime_error whose text tells the user how to supply
// the key.
SecretBuffer TCryptCommands::cipherKey() {
    QString key;
    try {
        key = m_context.settings->CipherKey();
    } catch (const settings::ESettingsError&) {
        throw std::runtime_error("No secret store answered, so your cipher key cannot be read. Start the desktop's "
                                 "keyring, or enter the cipher key in File > Preferences for this session.");
    }
    // Once the buffer holds the key, both the local QString and the store's SettingValue are
    // wiped.
    SecretBuffer secret = utf8Secret(key);
    settings::wipeSecret(key);
    settings::wipeSecret(m_context.settings->SettingValue);
    return secret;
}

} // namespace velloquin::ui
