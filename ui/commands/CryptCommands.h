// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "BackgroundJob.h"
#include "KeyReserve.h"
#include "ProtectedFormat.h"
#include "SecretBuffer.h"
#include "Twofish.h"
#include "WindowContext.h"
#include "WorkTurns.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QProgressBar;
class QPushButton;
class QWidget;

namespace velloquin::ui {

// The Encrypt and Decrypt commands: in place over the editor's lines on the
// Text page, from the File page's input to its output on every other page.
// A file operation runs off the window's thread, with its progress and a
// Cancel button shown in the status bar.
class TCryptCommands : public QObject {
    Q_OBJECT

public:
    explicit TCryptCommands(const TWindowContext& context);

    void mnuEncryptClick();
    void mnuDecryptClick();

    // The progress bar and Cancel button, for the status bar; hidden while idle.
    QWidget* progressPanel() const { return m_progressPanel; }
    bool fileJobRunning() const { return m_job != nullptr; }

    // Runs `work` off the window's thread, one job at a time, showing its
    // progress (also to `onProgress`, when given) and `startText`, then calls
    // `onSuccess` on the window's thread. A failure is handed to `onFailure`,
    // when given, which answers whether it took care of it; otherwise it shows
    // the error box. The work waits for the work of a cancelled job that is
    // still running, saying so in the status pane meanwhile.
    void startJob(TBackgroundJob::Work work, const QString& startText, std::function<void()> onSuccess,
                  std::function<void(std::uint64_t done, std::uint64_t total)> onProgress = {},
                  std::function<bool(const QString& error)> onFailure = {});

    // The encryption pass over the editor's lines.
    void EncryptText();
    // Sets DecryptPassword: "dp", or what the user types when none is stored.
    void ObtainDecryptPassword();
    const QString& decryptPassword() const { return DecryptPassword; }
    // ObtainDecryptPassword, refusing an empty one (or Cancel) with "Password not valid".
    bool obtainUsableDecryptPassword();
    // Whether the password of new encryptions ("pp" when they are protected,
    // else "ep") is usable; refuses with the message otherwise. A protected
    // one that is easy to guess is used only when the user says so.
    bool checkEncryptionPassword();
    // The password of new encryptions: "pp" when they are protected, else "ep".
    QString encryptionPassword() const;
    // The password to open protected input with: "pp", or what the user types
    // when none is stored; none (after saying so) when it is empty or cancelled.
    std::optional<SecretBuffer> protectedDecryptPassword();
    // The guessing work `password` takes, with the secrets stored under
    // `storedKeys` among the words an attacker tries first.
    double strengthBesideStoredSecrets(const QString& password, std::initializer_list<std::string_view> storedKeys);
    // After a protected input did not verify: the input's own password, asked
    // once; none when the user gives up.
    std::optional<SecretBuffer> askInputPassword(const QString& what);
    // Compatible input cannot be verified, and anyone can forge it: once a
    // protected password is stored (or new encryptions are protected), asks
    // before reading it. `what` names the input ("The file x"), `changed`
    // what a forger changes ("a changed file").
    bool confirmCompatibleInput(const QString& what, const QString& changed = QStringLiteral("a changed file"));
    // The stored cipher key; throws with a message for the user when no secret store answers.
    SecretBuffer cipherKey();
    // Starts deriving the key of the next protected text encryption in the
    // background, when new encryptions are protected and "pp" is stored.
    void prepareTextKey();

signals:
    void fileJobRunningChanged(bool running);

private:
    void DecryptText();
    // The protected passes: the whole text as one armoured block.
    void encryptTextProtected();
    void decryptTextProtected(const QString& armoured);
    // A protected input asked for more than is paid without asking: whether
    // the user accepts its cost, else says nothing was decrypted. `what` names
    // the input ("The file x").
    bool acceptInputCost(const QString& what, const protected_format::Argon2Cost& cost);
    // `costLimit` is the most the input's key may cost; a retry after a wrong
    // password keeps it.
    void startTextDecryption(const std::shared_ptr<const std::string>& sealed,
                             const std::shared_ptr<const SecretBuffer>& password, bool lastTry,
                             const protected_format::Argon2Cost& costLimit);
    void writeArmour(PreparedKey key);
    void startProtectedFileDecryption(const QString& input, const QString& output,
                                      const std::shared_ptr<const SecretBuffer>& password, bool lastTry,
                                      const protected_format::Argon2Cost& costLimit);
    // The editor takes no typing while a job works on its text.
    void lockEditorForJob();
    void EncryptInputFile();
    void DecryptInputFile();

    bool onTextPage() const;
    // Whether the page's paths pass; refuses them the way the page does, and
    // asks before an existing output is replaced.
    bool checkFilePaths(QString& input, QString& output);
    // Whether the protected password of new encryptions may be used: one
    // that is easy to guess only when the user answers Yes.
    bool acceptProtectedPasswordStrength(const QString& password);

    void startFileJob(bool encrypt, const QString& input, const QString& output, const QString& password);
    void jobFinished(const QString& error, bool cancelled);
    void showJobProgress();
    // Sets up TF1 for one pass: key from the cipher key, IV from `iv`.
    void keyCipher(const QString& iv);
    // The editor's text, its lines ending in U+2029.
    QString editorLines() const;
    // Replaces the editor's text in one edit, so that one undo takes the pass back.
    void replaceEditorText(const QString& text);

    TWindowContext m_context;
    TTwofish TF1;
    TKeyReserve m_textKeys;
    QString DecryptPassword;
    std::unique_ptr<TBackgroundJob> m_job;
    std::shared_ptr<TWorkTurns> m_turns = std::make_shared<TWorkTurns>();
    // Set by the running job's thread once its turn has come.
    std::shared_ptr<std::atomic<bool>> m_workStarted;
    bool m_waitingForTurn = false;
    QString m_startText;
    std::function<void()> m_onSuccess;
    std::function<void(std::uint64_t, std::uint64_t)> m_onProgress;
    std::function<bool(const QString&)> m_onFailure;
    bool m_editorLocked = false;
    QWidget* m_progressPanel;
    QProgressBar* m_progressBar;
    QPushButton* m_cancelButton;
    QTimer m_progressTimer;
};

} // namespace velloquin::ui
