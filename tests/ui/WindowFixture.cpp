// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowFixture.h"

#include "SettingsAccess.h"

#include <QFile>
#include <QSettings>
#include <QTest>

namespace velloquin::test {

namespace {

// Every fixture keeps its secrets under a service name of its own, so that
// no test sees another's passwords in the shared keyring.
QString freshSecretService() {
    static int count = 0;
    return QStringLiteral("VelloquinTest%1").arg(++count);
}

} // namespace

WindowFixture::WindowFixture() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsFolder.path());
    store = std::make_unique<settings::TSettingsStore>(settings::TSecretFallback::SessionMemory, freshSecretService());
}

WindowFixture::~WindowFixture() {
    m_window.reset();
}

ui::TForm1& WindowFixture::start() {
    m_window.reset();
    m_window = std::make_unique<ui::TForm1>(dialogs, *store, m_dataFolder.path());
    m_window->show();
    QTest::qWait(0);
    return *m_window;
}

void WindowFixture::closeWindow() {
    m_window->close();
}

void WindowFixture::trigger(const QString& name) const {
    QAction* command = action(name);
    Q_ASSERT(command != nullptr);
    command->trigger();
}

void WindowFixture::setSetting(std::string_view key, const QString& value) {
    ui::writeSetting(*store, key, value);
}

QString WindowFixture::setting(std::string_view key) {
    return ui::readSetting(*store, key);
}

QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
    }
}

} // namespace velloquin::test
