#include "IniEntry.h"

#include "AsciiText.h"

#include <algorithm>

namespace velloquin {

TIniEntry::TIniEntry(std::string name, bool isKey, TIniEntry* parent)
    : m_isKey(isKey), m_parent(parent), m_name(std::move(name)) {}

TIniEntry* TIniEntry::FindChild(std::string_view name) const {
    const std::string_view wanted = trimControls(name);
    for (const auto& child : m_children) {
        if (equalsIgnoringAsciiCase(trimControls(child->m_name), wanted)) {
            return child.get();
        }
    }
    return nullptr;
}

TIniEntry& TIniEntry::AddChild(std::string name, bool isKey) {
    return *m_children.emplace_back(std::make_unique<TIniEntry>(std::move(name), isKey, this));
}

void TIniEntry::RemoveChild(const TIniEntry& child) {
    std::erase_if(m_children, [&child](const auto& candidate) { return candidate.get() == &child; });
}

} // namespace velloquin
