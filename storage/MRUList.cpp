// SPDX-License-Identifier: GPL-3.0-or-later
#include "MRUList.h"

#include "AsciiText.h"
#include "IniStore.h"

namespace velloquin {

namespace {

// Name of the string-list value stored under each section key; LoadFromStorage reads it and
// SaveToStorage writes it, so both must agree on it.
constexpr std::string_view kListValueName = "Value";

// The accelerator characters, in the order they are handed out.
constexpr std::string_view kAccelerators = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

} // namespace

// m_sections only keeps a reference to *this, so every section it creates reports its changes to
// this list's Changed.
TMRUList::TMRUList(std::string name) : m_name(std::move(name)), m_sections(*this) {}

// Passing null detaches the menu, and RebuildMenus then does nothing until a menu is assigned
// again.
void TMRUList::SetRecentMenu(TMRUMenu* menu) {
    m_recentMenu = menu;
    RebuildMenus();
}

// A linear search in section order, so with duplicate names the earlier section wins; it returns
// null when no name matches.
TMRUSection* TMRUList::FindSection(std::string_view name) const {
    for (const auto& section : m_sections) {
        if (section->Name == name) {
            return section.get();
        }
    }
    return nullptr;
}

std::vector<TMRUMenuItem> TMRUList::MenuItems() const {
    std::vector<TMRUMenuItem> items;
    // The accelerator counter runs across all visible sections and is not reset for each one. With
    // two sections of three entries, the captions are &0, &1, &2, then &3, &4, &5.
    std::size_t accelerator = 0;
    bool firstSection = true;
    for (const auto& section : m_sections) {
        if (!section->Visible) {
            continue;
        }
        bool firstEntry = true;
        for (const auto& entry : section->Entries()) {
            std::string caption;
            if (ShowAccel) {
                // Only 36 accelerator characters exist. The 37th entry (counter 36) gets a plain
                // space before AccelDelimiter instead of an "&" pair.
                caption = accelerator < kAccelerators.size() ? std::string{'&', kAccelerators[accelerator]} : " ";
                caption += AccelDelimiter;
                ++accelerator;
            }
            caption += entry->Text;
            // firstSection turns false only after a visible section, even an empty one. So the
            // first entry of a later visible section starts a new column even when no items came
            // before it.
            items.push_back({std::move(caption), entry.get(), firstEntry && !firstSection});
            firstEntry = false;
        }
        firstSection = false;
    }
    return items;
}

void TMRUList::RebuildMenus() {
    if (m_recentMenu == nullptr) {
        return;
    }
    // The menu is disabled while its items are replaced and re-enabled only if there are items, so
    // an empty list leaves it disabled.
    if (AutoEnable) {
        m_recentMenu->SetEnabled(false);
    }
    const std::vector<TMRUMenuItem> items = MenuItems();
    m_recentMenu->SetItems(items);
    if (AutoEnable) {
        m_recentMenu->SetEnabled(!items.empty());
    }
}

// A null entry is ignored. OnClick runs before the rebuild, so any entries the handler adds or
// reorders appear in the rebuilt menu.
void TMRUList::Click(TMRUEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    if (OnClick) {
        OnClick(*this, *entry);
    }
    // The menu item that was clicked is destroyed here: touch nothing of it afterwards.
    RebuildMenus();
}

void TMRUList::Changed(TMRUSection& section) {
    // While LoadFromStorage has updates suspended, changes neither rebuild the menu nor fire
    // OnChange; the load rebuilds once at its end instead.
    if (m_updatesSuspended > 0) {
        return;
    }
    if (AutoUpdate) {
        RebuildMenus();
    } else if (OnChange) {
        OnChange(*this, section);
    }
}

std::string TMRUList::storageKey() const {
    // Storage must be set, since its Delimiter is read. For example, StoragePath "Software\App", a
    // backslash delimiter and name "MRU" give "Software\App\MRU".
    return StoragePath + Storage->Delimiter + m_name;
}

void TMRUList::LoadFromStorage() {
    if (Storage == nullptr) {
        return;
    }
    // Stored entries keep their stored order, and the menu is rebuilt once at the end.
    struct LoadScope {
        TMRUList& list;
        TMRUAddMode savedAddMode;
        // Forcing mamAdd appends each loaded item below the previous one, so the stored top-first
        // order is kept. The suspension stops Changed from rebuilding the menu once per item.
        explicit LoadScope(TMRUList& owner) : list(owner), savedAddMode(owner.AddMode) {
            list.AddMode = TMRUAddMode::mamAdd;
            ++list.m_updatesSuspended;
        }
        // The destructor runs on early return and on exceptions too, so AddMode and the suspension
        // count are always restored. The menu is then rebuilt once if AutoUpdate is on.
        ~LoadScope() {
            --list.m_updatesSuspended;
            list.AddMode = savedAddMode;
            if (list.AutoUpdate) {
                list.RebuildMenus();
            }
        }
        LoadScope(const LoadScope&) = delete;
        LoadScope& operator=(const LoadScope&) = delete;
    } scope(*this);

    const std::string key = storageKey();
    const TIniEntry* listKey = Storage->GetValueEntry(key, std::string_view());
    // A missing list key, or an entry that is not a key, loads nothing; the scope still restores
    // the state.
    if (listKey == nullptr || !listKey->IsKey()) {
        return;
    }
    std::vector<std::string> subKeys;
    Storage->ListSubKeys(key, subKeys);
    for (const std::string& name : subKeys) {
        TMRUSection* section = FindSection(name);
        if (section == nullptr) {
            // Stored sections that no longer match a section of this list are deleted from storage
            // rather than loaded.
            Storage->DeleteEntry(key, name);
            continue;
        }
        std::string sectionKey = key;
        sectionKey += Storage->Delimiter;
        sectionKey += name;
        std::vector<std::string> items;
        if (Storage->ReadStringList(sectionKey, kListValueName, items)) {
            for (const std::string& item : items) {
                // Loading goes through Add, so its rules apply: duplicates only update Data to 0,
                // and items holding CR or LF are skipped. Items already in the section stay above
                // the loaded ones. Because Add appends here, overflow drops entries from the top:
                // 12 stored items with Capacity 10 keep the last 10.
                section->Add(item, 0);
            }
        }
    }
}

void TMRUList::SaveToStorage() {
    if (Storage == nullptr) {
        return;
    }
    // LazyWrite is held true while every section is written and restored on exit, even if a
    // storage error is thrown.
    const bool savedLazyWrite = Storage->LazyWrite;
    struct RestoreLazyWrite {
        TIniStore& storage;
        bool value;
        ~RestoreLazyWrite() { storage.LazyWrite = value; }
    } restore{*Storage, savedLazyWrite};
    Storage->LazyWrite = true;

    for (const auto& section : m_sections) {
        std::vector<std::string> items;
        for (const auto& entry : section->Entries()) {
            // At most Capacity entries are written, and a negative Capacity writes an empty list;
            // Capacity may have been lowered after entries were added.
            if (items.size() >= static_cast<std::size_t>(std::max(section->Capacity, 0))) {
                break;
            }
            items.emplace_back(trimControls(entry->Text));
        }
        // Invisible sections are written too; only the menu skips them.
        Storage->WriteStringList(storageKey() + Storage->Delimiter + section->Name, kListValueName, items);
    }
    // The single Save runs only when the storage was not already lazy, and it is skipped if any
    // earlier write threw.
    if (!savedLazyWrite) {
        Storage->Save();
    }
}

} // namespace velloquin
