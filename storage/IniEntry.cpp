// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniEntry.h"

#include "AsciiText.h"

namespace velloquin {

TIniEntry::TIniEntry(std::string name, bool isKey, TIniEntry* parent)
    : m_isKey(isKey), m_parent(parent), m_name(std::move(name)) {}

namespace {

// The form of a name that lookups compare.
std::string lookupForm(std::string_view name) {
    std::string form(trimControls(name));
    for (char& c : form) {
        c = foldAsciiCase(c);
    }
    return form;
}

} // namespace

TIniEntry* TIniEntry::FindChild(std::string_view name) const {
    const auto found = m_childIndex.find(lookupForm(name));
    return found == m_childIndex.end() ? nullptr : found->second;
}

TIniEntry& TIniEntry::AddChild(std::string name, bool isKey) {
    TIniEntry& child = *m_children.emplace_back(std::make_unique<TIniEntry>(std::move(name), isKey, this));
    // An earlier child of the same name keeps answering lookups.
    m_childIndex.try_emplace(lookupForm(child.m_name), &child);
    return child;
}

void TIniEntry::RemoveChild(const TIniEntry& child) {
    const std::string form = lookupForm(child.m_name);
    std::erase_if(m_children, [&child](const auto& candidate) { return candidate.get() == &child; });
    const auto indexed = m_childIndex.find(form);
    if (indexed == m_childIndex.end() || indexed->second != &child) {
        return;
    }
    m_childIndex.erase(indexed);
    // A later child of the same name, if any, now comes first.
    for (const auto& candidate : m_children) {
        if (lookupForm(candidate->m_name) == form) {
            m_childIndex.emplace(form, candidate.get());
            break;
        }
    }
}

void TIniEntry::ClearChildren() {
    m_childIndex.clear();
    m_children.clear();
}

} // namespace velloquin
