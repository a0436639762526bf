#pragma once

#include <string>
#include <string_view>

namespace velloquin::cli {

// The stored value of `key` as UTF-8, "n/a" when nothing is stored. Secrets
// come only from the desktop's secret store.
std::string readStoredSetting(std::string_view key);

} // namespace velloquin::cli
