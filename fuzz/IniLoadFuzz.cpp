// SPDX-License-Identifier: GPL-3.0-or-later
// The INI storage file: any bytes load and save, and what saves loads back to
// the same tree; from the second save on, the bytes stay the same too. Files with a value named "#..."
// only load and save: such a value is written without its name, as the format
// says, so "#a=#b=c" reads back as "#b=c", then as "c", one name per round.
#include "FuzzInput.h"
#include "IniStore.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using velloquin::TIniEntry;
using velloquin::TIniStore;

// A line without a name is kept under "#" and its line number, which saving
// moves: only its place and its value must stay.
bool sameName(const TIniEntry& a, const TIniEntry& b) {
    return a.Name() == b.Name() || (a.Name().starts_with('#') && b.Name().starts_with('#'));
}

// A key's values are saved before its subkeys, so only the order among the
// values is kept. Subkeys are compared by name: a key that carries a value of
// its own (a hand-made file can make one) is written among the values, and
// so may come back ahead of the keys before it.
std::vector<const TIniEntry*> childrenOf(const TIniEntry& key, bool keys) {
    std::vector<const TIniEntry*> children;
    for (const auto& child : key.Children()) {
        if (child->IsKey() == keys) {
            children.push_back(child.get());
        }
    }
    if (keys) {
        std::stable_sort(children.begin(), children.end(),
                         [](const TIniEntry* a, const TIniEntry* b) { return a->Name() < b->Name(); });
    }
    return children;
}

bool sameTree(const TIniEntry& a, const TIniEntry& b) {
    if (!sameName(a, b) || a.IsKey() != b.IsKey() || a.Value() != b.Value()) {
        return false;
    }
    for (const bool keys : {false, true}) {
        const auto aChildren = childrenOf(a, keys);
        const auto bChildren = childrenOf(b, keys);
        if (aChildren.size() != bChildren.size()) {
            return false;
        }
        for (std::size_t i = 0; i < aChildren.size(); ++i) {
            if (!sameTree(*aChildren[i], *bChildren[i])) {
                return false;
            }
        }
    }
    return true;
}

std::string savedText(TIniStore& store, const std::string& path) {
    store.Path = path;
    store.Save();
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Whether a line may name a value "#...": a "#" before its first "=". (Names
// lose their blanks and control characters, so the "#" need not come first.)
bool mayNameAValueWithHash(std::string_view text) {
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        const std::string_view line = text.substr(start, end - start);
        if (line.find('#') < line.find('=')) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velloquin;
    const std::string& folder = fuzz::scratchFolder();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TIniStore fuzzed;
    fuzzed.Path = fuzz::writeScratchFile("fuzzed.ini", text);
    fuzzed.Load();
    savedText(fuzzed, folder + "/first.ini");
    if (mayNameAValueWithHash(text)) {
        return 0;
    }

    TIniStore first;
    first.Path = folder + "/first.ini";
    first.Load();
    if (!sameTree(fuzzed.Root(), first.Root())) {
        fuzz::fail("a loaded file does not save and load back to the same tree");
    }
    const std::string secondSave = savedText(first, folder + "/second.ini");
    TIniStore second;
    second.Path = folder + "/second.ini";
    second.Load();
    if (!sameTree(first.Root(), second.Root())) {
        fuzz::fail("a saved file does not load back to the same tree");
    }
    if (savedText(second, folder + "/third.ini") != secondSave) {
        fuzz::fail("a saved file does not save back to the same bytes");
    }
    return 0;
}
