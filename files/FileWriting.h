// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

namespace velloquin {

// Writes all `size` bytes to `fd`, going on after interrupted and partial
// writes. False when the file refused them; errno then says why (ENOSPC when
// the file took no byte without saying why).
bool writeAll(int fd, const void* data, std::size_t size) noexcept;

} // namespace velloquin
