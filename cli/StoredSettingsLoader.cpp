// SPDX-License-Identifier: GPL-3.0-or-later
#include "StoredSettings.h"

#include <climits>
#include <dlfcn.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace velloquin::cli {

namespace {

constexpr const char* kModuleName = "libvelloquin-cli-settings.so";

// The folder holding the running program, from the /proc/self/exe link, or "." when that link
// cannot be read; readlink adds no terminating null, so the length it returns bounds the text.
std::string programFolder() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    const std::string program(path, static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/'));
}

void* openModule() {
    // Beside the program in a build, under the library folder once installed.
    const std::string folder = programFolder();
    std::string tried;
    for (const std::string& candidate :
         {folder + "/" + kModuleName, folder + "/" + VELLOQUIN_CLI_MODULE_FROM_BIN + "/" + kModuleName}) {
        // RTLD_NOW resolves every symbol at load, so a module with a missing library fails here
        // rather than at a later call.
        if (void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_GLOBAL)) {
            return module;
        }
        // Each failed path adds dlerror's reason, so the error lists why every candidate failed.
        tried += std::string("\n  ") + ::dlerror();
    }
    throw std::runtime_error("the settings module cannot be loaded, so the stored settings and secrets cannot be "
                             "read; give the secrets as files (--password-file, --key-file), or reinstall "
                             "Velloquin:" +
                             tried);
}

} // namespace

TStoredSettings& storedSettings() {
    // Kept until the process ends: the module's Qt objects go with it.
    static TStoredSettings* const settings = [] {
        void* module = openModule();
        auto* open = reinterpret_cast<TStoredSettings* (*)()>(::dlsym(module, "velloquin_open_stored_settings"));
        if (open == nullptr) {
            throw std::runtime_error(std::string("the settings module is not Velloquin's: ") + ::dlerror());
        }
        return open();
    }();
    return *settings;
}

} // namespace velloquin::cli
