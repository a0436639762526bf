// SPDX-License-Identifier: GPL-3.0-or-later
#include "MRUSections.h"

namespace velloquin {

TMRUSection& TMRUSections::Add() {
    // The new section goes after all existing ones and reports its changes to the owning list.
    return *m_sections.emplace_back(std::make_unique<TMRUSection>(m_owner));
}

} // namespace velloquin
