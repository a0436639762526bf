#include "SettingsAccess.h"

#include "SettingsKeys.h"
#include "SettingsStore.h"

#include <stdexcept>

namespace velloquin::ui {

namespace {

QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QString readSetting(settings::TSettingsStore& store, std::string_view key) {
    return store.ReadSetting(qtText(settings::kSection), qtText(key));
}

void writeSetting(settings::TSettingsStore& store, std::string_view key, const QString& value) {
    store.WriteSetting(qtText(settings::kSection), qtText(key), value);
}

bool isMissing(const QString& value) {
    return value == qtText(settings::kMissing);
}

int settingInteger(const QString& text) {
    bool valid = false;
    const int value = text.trimmed().toInt(&valid);
    if (!valid) {
        throw std::runtime_error("'" + text.toStdString() + "' is not a valid integer value");
    }
    return value;
}

} // namespace velloquin::ui
