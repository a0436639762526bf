// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MRUMenu.h"
#include "MRUSections.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

class TIniStore;

enum class TMRUAddMode { mamInsert, mamAdd };

// A list of recently used files, in sections, shown in a submenu and kept in
// an INI storage tree under the key StoragePath\Name\SectionName, as the
// string-list value "Value", top entry first.
class TMRUList {
public:
    using TMRUClickEvent = std::function<void(TMRUList& sender, TMRUEntry& entry)>;
    using TMRUChangeEvent = std::function<void(TMRUList& sender, TMRUSection& section)>;

    explicit TMRUList(std::string name);
    TMRUList(const TMRUList&) = delete;
    TMRUList& operator=(const TMRUList&) = delete;

    const std::string& Name() const { return m_name; }
    TMRUSections& Sections() { return m_sections; }
    const TMRUSections& Sections() const { return m_sections; }

    TMRUAddMode AddMode = TMRUAddMode::mamInsert;
    TIniStore* Storage = nullptr;
    std::string StoragePath;
    bool ShowAccel = true;
    char AccelDelimiter = ' ';
    bool AutoUpdate = true;
    bool AutoEnable = true;
    bool IgnoreDuplicates = true;
    TMRUClickEvent OnClick;
    // Fired on a change only when AutoUpdate is off.
    TMRUChangeEvent OnChange;

    // The menu that shows the entries; assigning it shows the current ones.
    void SetRecentMenu(TMRUMenu* menu);

    // The first section whose Name equals `name` exactly, letter case included.
    TMRUSection* FindSection(std::string_view name) const;

    void LoadFromStorage();
    // Writes every section into the storage tree and, unless the storage
    // writes lazily, saves its file. Storage errors pass on to the caller.
    void SaveToStorage();

    // What the submenu shows: for each visible section, each entry from the
    // top, captioned "&0 path" to "&9 path", then "&A path" onwards.
    std::vector<TMRUMenuItem> MenuItems() const;
    void RebuildMenus();
    // An entry's menu item was chosen.
    void Click(TMRUEntry* entry);

    // Called by a section whenever its entries change.
    void Changed(TMRUSection& section);

private:
    std::string storageKey() const;

    std::string m_name;
    TMRUSections m_sections;
    TMRUMenu* m_recentMenu = nullptr;
    int m_updatesSuspended = 0;
};

} // namespace velloquin
