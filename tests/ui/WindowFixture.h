// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MainWindow.h"
#include "ScriptedDialogs.h"
#include "SettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <memory>

namespace velloquin::test {

// A main window on fresh settings, a fresh data folder and secrets of its own
// in the test's keyring, answered by scripted dialogs.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    // Creates and shows the window; a second call starts a new one on the same folders.
    ui::TForm1& start();
    void closeWindow();

    ui::TForm1& window() { return *m_window; }
    QString dataPath(const QString& name) const { return m_dataFolder.filePath(name); }
    QString workPath(const QString& name) const { return m_workFolder.filePath(name); }

    template <typename T = QWidget> T* find(const QString& name) const { return m_window->findChild<T*>(name); }
    QAction* action(const QString& name) const { return find<QAction>(name); }
    QPlainTextEdit* editor() const { return find<QPlainTextEdit>(QStringLiteral("RichEdit1")); }
    QTabWidget* pages() const { return find<QTabWidget>(QStringLiteral("PageControl1")); }
    QString status() const { return find<QLabel>(QStringLiteral("StatusPane1"))->text(); }
    QLineEdit* field(const QString& name) const { return find<QLineEdit>(name); }
    // Runs a menu command as a click on it would.
    void trigger(const QString& name) const;

    void setSetting(std::string_view key, const QString& value);
    QString setting(std::string_view key);

    ScriptedDialogs dialogs;
    std::unique_ptr<settings::TSettingsStore> store;

private:
    QTemporaryDir m_settingsFolder;
    QTemporaryDir m_dataFolder;
    QTemporaryDir m_workFolder;
    std::unique_ptr<ui::TForm1> m_window;
};

QByteArray readBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace velloquin::test
