// SPDX-License-Identifier: GPL-3.0-or-later
#include "MRUSection.h"

#include "AsciiText.h"
#include "MRUList.h"

#include <algorithm>
#include <iterator>

namespace velloquin {

TMRUEntry* TMRUSection::Add(std::string_view text, std::int32_t data) {
    // The storage file keeps each entry on a line of its own: a line break
    // inside one would read back as lines of the file's own making.
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return nullptr;
    }
    if (m_owner.IgnoreDuplicates) {
        for (const auto& entry : m_entries) {
            if (equalsIgnoringAsciiCase(entry->Text, text)) {
                entry->Data = data;
                return entry.get();
            }
        }
    }
    auto created = std::make_unique<TMRUEntry>(TMRUEntry{std::string(text), data, this});
    TMRUEntry* entry = created.get();
    const bool atTop = m_owner.AddMode == TMRUAddMode::mamInsert;
    m_entries.insert(atTop ? m_entries.begin() : m_entries.end(), std::move(created));
    bool kept = true;
    while (m_entries.size() > static_cast<std::size_t>(std::max(Capacity, 0))) {
        auto dropped = atTop ? std::prev(m_entries.end()) : m_entries.begin();
        kept = kept && dropped->get() != entry;
        m_entries.erase(dropped);
    }
    m_owner.Changed(*this);
    return kept ? entry : nullptr;
}

} // namespace velloquin
