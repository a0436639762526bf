// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MRUSection.h"

#include <memory>
#include <vector>

namespace velloquin {

// The ordered sections of a recent-files list.
class TMRUSections {
public:
    // Sections get this owner reference, so the owning list must outlive every section.
    explicit TMRUSections(TMRUList& owner) : m_owner(owner) {}

    TMRUSection& Add();
    std::size_t Count() const { return m_sections.size(); }
    // Has no bounds check; index must be below Count().
    TMRUSection& operator[](std::size_t index) const { return *m_sections[index]; }
    // Iteration yields the owning unique_ptrs, so callers reach a section through "->", as
    // MRUList.cpp does.
    auto begin() const { return m_sections.begin(); }
    auto end() const { return m_sections.end(); }

private:
    TMRUList& m_owner;
    std::vector<std::unique_ptr<TMRUSection>> m_sections;
};

} // namespace velloquin
