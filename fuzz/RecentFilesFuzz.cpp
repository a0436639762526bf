// SPDX-License-Identifier: GPL-3.0-or-later
// The recent-files list read from any storage file: it loads what it can, and
// once saved it loads back the same. (Saving trims each name's blanks and
// control characters, so the first save may change a hand-made list.)
#include "FuzzInput.h"
#include "IniStore.h"
#include "MRUList.h"

namespace {

using velloquin::TMRUList;

struct Entry {
    std::string section;
    std::string text;
    bool operator==(const Entry&) const = default;
};

// Sections are made by the window before loading, as the window does: the
// loaded file fills them and may add more.
void prepare(TMRUList& list, velloquin::TIniStore& storage) {
    velloquin::TMRUSection& files = list.Sections().Add();
    files.Name = "Files";
    files.Caption = "Files";
    files.Capacity = 12;
    list.Storage = &storage;
}

std::vector<Entry> entriesOf(const TMRUList& list) {
    std::vector<Entry> entries;
    for (const auto& item : list.MenuItems()) {
        entries.push_back({item.Entry->Section->Name, item.Caption});
    }
    return entries;
}

// Saves `list` as the storage file `path` and loads `reloaded` from it through `storage`.
void saveAndReload(TMRUList& list, const std::string& path, velloquin::TIniStore& storage, TMRUList& reloaded) {
    velloquin::TIniStore saved;
    saved.Path = path;
    saved.LazyWrite = false;
    list.Storage = &saved;
    list.SaveToStorage();
    list.Storage = nullptr;
    storage.Path = path;
    storage.Load();
    prepare(reloaded, storage);
    reloaded.LoadFromStorage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    TIniStore storage;
    storage.Path = fuzz::writeScratchFile("recent.ini", std::string_view(reinterpret_cast<const char*>(data), size));
    storage.Load();
    TMRUList loaded("MRU1");
    prepare(loaded, storage);
    loaded.LoadFromStorage();

    TIniStore firstStorage;
    TMRUList first("MRU1");
    saveAndReload(loaded, fuzz::scratchFolder() + "/first.ini", firstStorage, first);
    TIniStore secondStorage;
    TMRUList second("MRU1");
    saveAndReload(first, fuzz::scratchFolder() + "/second.ini", secondStorage, second);
    if (entriesOf(second) != entriesOf(first)) {
        fuzz::fail("the recent files save and load back different");
    }
    return 0;
}
