# SPDX-License-Identifier: GPL-3.0-or-later
# Debian's hardening flags (what dpkg-buildflags gives with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all) for every program, module and test of
# every configuration: position-independent executables, a stack protector,
# format checks, fortified library calls, and a read-only relocation table
# whose symbols are all bound at start. Binding at start matters beyond the
# table: a lazily bound first call into a library saves the vector registers,
# which may still hold plaintext, on the stack.
include_guard(GLOBAL)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE pie_failure LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
    message(FATAL_ERROR "The compiler cannot link position-independent executables: ${pie_failure}")
endif()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# Fortified calls need an optimised build (glibc warns, and checks nothing, at
# -O0). Under AddressSanitizer they would also hide overflows: its
# interceptors check memcpy and the like, not their fortified variants, so
# the sanitizer builds keep the plain calls and the sanitizer's checks.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=([^ ]*,)?address")
    set(VELLOQUIN_FORTIFY OFF)
else()
    set(VELLOQUIN_FORTIFY ON)
endif()
if(VELLOQUIN_FORTIFY)
    # Some compilers define it themselves, at another level.
    add_compile_options("$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE>"
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>")
endif()
