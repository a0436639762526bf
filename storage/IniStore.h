// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "IniEntry.h"

#include <string>
#include <string_view>
#include <vector>

namespace velloquin {

// A tree of named keys and typed values kept in memory and mirrored whole to
// a hierarchical INI text file. Key paths are relative to the current key, or
// absolute when they begin with the delimiter; an empty key path means the
// current key. Operations that open a key put the current key back afterwards.
class TIniStore {
public:
    struct ParsedLine {
        std::string name;
        std::string value;
        bool hasSeparator = false;
    };

    // Headers that name deeper keys are skipped with their lines when loading,
    // so that no file can build a tree too deep to save or free.
    static constexpr std::size_t kMaxKeyDepth = 256;

    TIniStore();

    std::string Path;
    std::string Comment = ";";
    char Delimiter = '\\';
    char DivChar = '=';
    // When false, every write operation saves the file at once.
    bool LazyWrite = true;
    std::string WarningMessage = "Automatically generated file. DO NOT MODIFY!!!";

    bool Modified() const { return m_modified; }
    const std::string& CurrentPath() const { return m_currentPath; }
    TIniEntry& Root() { return m_root; }

    // Empties the tree and reads the file at Path into it. Malformed content is
    // never an error; a file that cannot be read throws EStorageError and
    // leaves the tree empty.
    bool Load();
    // Writes the whole tree to the file at Path, replacing the old file only
    // once the new one is complete. Returns false when Path is empty; throws
    // EStorageError when the file cannot be written.
    bool Save();

    bool OpenKey(std::string_view path, bool create);
    bool ListSubKeys(std::string_view key, std::vector<std::string>& names);
    bool ReadStringList(std::string_view key, std::string_view name, std::vector<std::string>& list);
    bool WriteStringList(std::string_view key, std::string_view name, const std::vector<std::string>& list);
    bool DeleteEntry(std::string_view key, std::string_view name);
    // The value entry `name` of `key`, emptied; created when missing. None when
    // the key cannot be opened.
    TIniEntry* CreateValue(std::string_view key, std::string_view name);
    TIniEntry* GetValueEntry(std::string_view key, std::string_view name);

    // Splits a line into name and value at the first DivChar outside double
    // quotes, dropping what follows Comment outside quotes.
    ParsedLine ParseLine(std::string_view line) const;

private:
    // Opens a key for the length of one operation and goes back to the key
    // that was current before.
    class KeyVisit;

    void goToRoot();
    std::string pathOf(const TIniEntry& node) const;
    void parseText(std::string_view text);
    void appendValueLines(const TIniEntry& key, std::string& out) const;
    void appendKeys(std::string& out) const;
    void appendLine(std::string& out, const std::string& line) const;

    TIniEntry m_root;
    TIniEntry* m_currentKey;
    std::string m_currentPath;
    bool m_modified = false;
};

} // namespace velloquin
