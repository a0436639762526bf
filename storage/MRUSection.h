// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MRUEntry.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

class TMRUList;

// A named, ordered group of entries, index 0 at the top of the menu.
class TMRUSection {
public:
    explicit TMRUSection(TMRUList& owner) : m_owner(owner) {}
    TMRUSection(const TMRUSection&) = delete;
    TMRUSection& operator=(const TMRUSection&) = delete;

    std::string Name;
    std::string Caption;
    int Capacity = 10;
    bool Visible = true;

    // Adds `text` at the top (or bottom, as the list's AddMode says), dropping
    // entries beyond Capacity from the other end. A text already listed,
    // compared ignoring ASCII case, is not added again: that entry takes `data`
    // and is returned where it stands. Returns null, adding nothing, when
    // Capacity leaves no room for any entry or `text` holds a CR or LF.
    TMRUEntry* Add(std::string_view text, std::int32_t data);

    const std::vector<std::unique_ptr<TMRUEntry>>& Entries() const { return m_entries; }

private:
    TMRUList& m_owner;
    std::vector<std::unique_ptr<TMRUEntry>> m_entries;
};

} // namespace velloquin
