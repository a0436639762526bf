#pragma once

#include "Arguments.h"

namespace velloquin::cli {

// "settings get KEY", "settings set KEY" and "settings list".
void runSettings(const Arguments& arguments);

} // namespace velloquin::cli
