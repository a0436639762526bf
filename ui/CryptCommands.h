#pragma once

#include "FileJob.h"
#include "SecretBuffer.h"
#include "Twofish.h"
#include "WindowContext.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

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

signals:
    void fileJobRunningChanged(bool running);

private:
    void EncryptText();
    void DecryptText();
    void ObtainDecryptPassword();
    void EncryptInputFile();
    void DecryptInputFile();

    bool onTextPage() const;
    // Whether the page's paths pass; refuses them the way the page does.
    bool checkFilePaths(QString& input, QString& output);
    void startFileJob(TFileJob::Kind kind, const QString& input, const QString& output, const QString& iv);
    void fileJobFinished(const QString& error, bool cancelled);
    void showFileJobProgress();
    SecretBuffer cipherKey();
    // Sets up TF1 for one pass: key from the cipher key, IV from `iv`.
    void keyCipher(const QString& iv);
    // The editor's text, its lines ending in U+2029.
    QString editorLines() const;
    // Replaces the editor's text in one edit, so that one undo takes the pass back.
    void replaceEditorText(const QString& text);

    TWindowContext m_context;
    TTwofish TF1;
    QString DecryptPassword;
    std::unique_ptr<TFileJob> m_job;
    QWidget* m_progressPanel;
    QProgressBar* m_progressBar;
    QPushButton* m_cancelButton;
    QTimer m_progressTimer;
};

} // namespace velloquin::ui
