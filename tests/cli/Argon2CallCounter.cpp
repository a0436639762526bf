// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into the tool, this stands between it and libargon2 and counts
// the key derivations it runs: after each one, the count so far is written
// to the file that ARGON2_CALLS_FILE names.

#include <argon2.h>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

unsigned g_calls = 0;

void recordCalls() {
    const char* path = std::getenv("ARGON2_CALLS_FILE");
    if (path == nullptr) {
        return;
    }
    if (std::FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%u", g_calls);
        std::fclose(file);
    }
}

} // namespace

extern "C" int argon2_ctx(argon2_context* context, argon2_type type) {
    using Derivation = int (*)(argon2_context*, argon2_type);
    static const auto real = reinterpret_cast<Derivation>(::dlsym(RTLD_NEXT, "argon2_ctx"));
    ++g_calls;
    recordCalls();
    return real(context, type);
}
