// SPDX-License-Identifier: GPL-3.0-or-later
#include "IniStore.h"

#include "AsciiText.h"
#include "FileReplace.h"
#include "IniValueText.h"
#include "StorageErrors.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace velloquin {

namespace {

// The name a line without a name of its own is kept under: "#" and its line number.
std::string lineEntryName(int lineNumber) {
    std::string name = "#";
    name += std::to_string(lineNumber);
    return name;
}

std::string readTextFile(const std::string& path) {
    // Failing to open throws with the system's error text, so Load reports an unreadable file
    // rather than treating it as empty.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        throw EStorageError("Could not read " + path + ": " + std::strerror(errno));
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        // A read cut short by a signal is retried instead of counting as a failure.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            // errno is saved first because close may overwrite it.
            const int error = errno;
            ::close(fd);
            throw EStorageError("Could not read " + path + ": " + std::strerror(error));
        }
        if (count == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(fd);
    // The text ends at the first NUL byte.
    text.resize(std::strlen(text.c_str()));
    return text;
}

// Lines end at CR LF, a lone CR or a lone LF.
template <typename Visit> void forEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            visit(text);
            return;
        }
        visit(text.substr(0, end));
        // A CR directly followed by LF is one break, so "a\r\nb\rc" visits "a", "b" and "c"; a
        // break at the very end yields no trailing empty line, but two breaks in a row yield an
        // empty one.
        const std::size_t breakLength = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1;
        text.remove_prefix(end + breakLength);
    }
}

// The index of a list item line, "Name[i]"; -1 when the text is not a decimal number.
std::int32_t listIndex(std::string_view text) {
    std::int32_t index = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), index);
    // Text with anything after the digits, such as "2x", gives -1, as does empty text or a number
    // outside the int32 range.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? index : -1;
}

// How many names a key path holds.
std::size_t keyDepth(std::string_view path, char delimiter) {
    // A trailing delimiter adds no name, so with the backslash delimiter "a\b\" and "a\b" both
    // count 2 and "" counts 0.
    if (path.ends_with(delimiter)) {
        path.remove_suffix(1);
    }
    return path.empty() ? 0 : static_cast<std::size_t>(std::count(path.begin(), path.end(), delimiter)) + 1;
}

// True when node is the ancestor itself or lies anywhere below it; the walk ends at the root,
// whose parent is null.
bool isWithin(const TIniEntry* node, const TIniEntry* ancestor) {
    for (; node != nullptr; node = node->Parent()) {
        if (node == ancestor) {
            return true;
        }
    }
    return false;
}

} // namespace

class TIniStore::KeyVisit {
public:
    // m_savedPath is declared before m_opened, so the current path is copied before OpenKey
    // changes it.
    KeyVisit(TIniStore& store, std::string_view key, bool create)
        : m_store(store), m_savedPath(store.m_currentPath), m_opened(store.OpenKey(key, create)) {}
    // The saved path is always absolute, so it is reopened from the root and never created; if
    // that key has since gone, the walk stops at its deepest remaining ancestor.
    ~KeyVisit() {
        m_store.goToRoot();
        m_store.OpenKey(m_savedPath, false);
    }
    KeyVisit(const KeyVisit&) = delete;
    KeyVisit& operator=(const KeyVisit&) = delete;

    bool opened() const { return m_opened; }

private:
    TIniStore& m_store;
    std::string m_savedPath;
    bool m_opened;
};

// The root is a key with an empty name and no parent; the current path of the root is the lone
// delimiter.
TIniStore::TIniStore() : m_root(std::string(), true, nullptr), m_currentKey(&m_root), m_currentPath(1, Delimiter) {}

void TIniStore::goToRoot() {
    m_currentKey = &m_root;
    m_currentPath.assign(1, Delimiter);
}

// Names are prepended while climbing to the root, so key b under key a gives "\a\b", and the root
// gives "\".
std::string TIniStore::pathOf(const TIniEntry& node) const {
    std::string path;
    for (const TIniEntry* step = &node; step != &m_root; step = step->Parent()) {
        path.insert(0, Delimiter + step->Name());
    }
    if (path.empty()) {
        path.push_back(Delimiter);
    }
    return path;
}

bool TIniStore::OpenKey(std::string_view path, bool create) {
    // Comparing with the whole current path, ignoring case, lets reopening the current key skip
    // the walk.
    if (path.empty() || equalsIgnoringAsciiCase(path, m_currentPath)) {
        return true;
    }
    // An absolute path restarts at the root; a relative one from a key below the root needs a
    // delimiter so its names join the current path, while the root's path already ends in one.
    if (path.front() == Delimiter) {
        goToRoot();
        path.remove_prefix(1);
    } else if (m_currentPath.size() > 1) {
        m_currentPath += Delimiter;
    }
    if (path.empty()) {
        return true;
    }
    // One trailing delimiter is dropped, so "a\b\" opens the same key as "a\b".
    if (path.back() == Delimiter) {
        path.remove_suffix(1);
    }

    // A path that was only delimiters names one empty key, which cannot be opened.
    bool opened = !path.empty();
    // Each name is looked up ignoring case; when creating, a missing name becomes a new key and a
    // plain value of that name becomes a key that keeps its value. On failure the current key
    // stays at the last key reached.
    while (!path.empty()) {
        const auto end = path.find(Delimiter);
        const std::string_view name = path.substr(0, end);
        path.remove_prefix(end == std::string_view::npos ? path.size() : end + 1);
        // An empty name comes from doubled delimiters, as in "a\\b", and stops the walk without
        // creating anything.
        if (name.empty()) {
            opened = false;
            break;
        }
        TIniEntry* next = m_currentKey->FindChild(name);
        if (next == nullptr || !next->IsKey()) {
            if (!create) {
                opened = false;
                break;
            }
            if (next == nullptr) {
                next = &m_currentKey->AddChild(std::string(name), true);
            } else {
                next->MakeKey();
            }
            m_modified = true;
        }
        m_currentKey = next;
        // The path takes the stored spelling of the name, not the requested one, so CurrentPath
        // keeps the file's case.
        m_currentPath += next->Name();
        m_currentPath += Delimiter;
    }
    // The trailing delimiter is dropped except for the root's own path.
    if (m_currentPath.size() > 1 && m_currentPath.back() == Delimiter) {
        m_currentPath.pop_back();
    }
    return opened;
}

bool TIniStore::Load() {
    // Clearing before reading leaves the tree empty when readTextFile throws.
    m_root.ClearChildren();
    goToRoot();
    const std::string text = readTextFile(Path);
    parseText(text);
    goToRoot();
    // Section keys created while parsing set m_modified; a tree just loaded counts as unmodified.
    m_modified = false;
    return true;
}

void TIniStore::parseText(std::string_view text) {
    // Lines before the first header belong to the root.
    TIniEntry* section = &m_root;
    bool skipping = false;
    int lineNumber = 0;
    forEachLine(text, [&](std::string_view line) {
        ++lineNumber;
        // Empty lines and lines starting with Comment are dropped and so are not written back,
        // though they still count for line numbers.
        if (line.empty() || (!Comment.empty() && line.starts_with(Comment))) {
            return;
        }
        if (line.front() == '[') {
            // "[a\b]" gives "a\b", and an unclosed "[a" takes everything after the bracket; "[]"
            // opens the root again.
            const bool closed = line.size() >= 2 && line.back() == ']';
            const std::string_view inner = closed ? line.substr(1, line.size() - 2) : line.substr(1);
            goToRoot();
            // Depth is checked before OpenKey, so a header deeper than kMaxKeyDepth creates no
            // keys; that header, or one that cannot be opened, skips every line up to the next
            // header.
            skipping = keyDepth(inner, Delimiter) > kMaxKeyDepth || !OpenKey(Delimiter + std::string(inner), true);
            section = m_currentKey;
            // Later lines go through the section pointer, not the current key, so the store is
            // left at the root.
            goToRoot();
            return;
        }
        if (skipping) {
            return;
        }
        ParsedLine parsed = ParseLine(line);
        // A line without a separator is kept as a value named after its line number, so it is
        // written back unchanged.
        if (!parsed.hasSeparator) {
            parsed.value = std::move(parsed.name);
            parsed.name = lineEntryName(lineNumber);
        } else if (parsed.name.empty()) {
            // A line that begins with the separator is kept whole, so it is written back as it was.
            parsed.value.insert(0, 1, DivChar);
            parsed.name = lineEntryName(lineNumber);
        }

        const std::string_view name = parsed.name;
        const auto open = name.find('[');
        const auto close = name.find(']');
        // "Files[2]=x" appends x to the list "Files"; the index is only checked as a number, so
        // items keep file order, and "A[5]" then "A[1]" are saved as "A[0]" and "A[1]".
        if (name.back() == ']' && open != std::string_view::npos && open < close &&
            listIndex(name.substr(open + 1, close - open - 1)) != -1) {
            const std::string listName(name.substr(0, open));
            TIniEntry* entry = section->FindChild(listName);
            if (entry == nullptr) {
                entry = &section->AddChild(listName, false);
            }
            // A scalar of the same name seen earlier is replaced by a new list.
            if (entry->Kind() != TIniValueKind::StringList) {
                entry->SetValue(std::vector<std::string>());
            }
            std::get<std::vector<std::string>>(entry->Value()).push_back(std::move(parsed.value));
            return;
        }
        // A repeated name overwrites the earlier value; when the name is a key, the value is set
        // on that key.
        TIniEntry* entry = section->FindChild(name);
        if (entry == nullptr) {
            entry = &section->AddChild(std::move(parsed.name), false);
        }
        entry->SetValue(ParseScalarValue(parsed.value));
    });
}

TIniStore::ParsedLine TIniStore::ParseLine(std::string_view line) const {
    ParsedLine parsed;
    // Quote characters stay in the name or value, and nothing is trimmed: a=\"x;y\" ;c gives name
    // "a" and value \"x;y\" with its trailing blank.
    bool inQuotes = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inQuotes) {
            inQuotes = c != '"';
        } else if (c == '"') {
            inQuotes = true;
        } else if (!Comment.empty() && line.substr(i).starts_with(Comment)) {
            break;
        } else if (c == DivChar && !parsed.hasSeparator) {
            // Only the first separator splits; any later DivChar is part of the value.
            parsed.hasSeparator = true;
            continue;
        }
        (parsed.hasSeparator ? parsed.value : parsed.name) += c;
    }
    return parsed;
}

bool TIniStore::Save() {
    if (Path.empty()) {
        return false;
    }
    std::string text;
    // The warning is written as a comment line, which Load drops while Comment is unchanged.
    if (!WarningMessage.empty()) {
        appendLine(text, Comment + WarningMessage);
    }
    // Root values come before any header, matching parseText, which assigns lines before the first
    // header to the root.
    appendValueLines(m_root, text);
    appendKeys(text);
    replaceFile(Path, text);
    m_modified = false;
    return true;
}

void TIniStore::appendValueLines(const TIniEntry& key, std::string& out) const {
    for (const auto& child : key.Children()) {
        for (const std::string& line : FormatValueLines(*child, DivChar)) {
            appendLine(out, line);
        }
    }
}

void TIniStore::appendKeys(std::string& out) const {
    // Depth first with a stack of its own, and one path string grown and cut
    // back on the way: a deep tree neither exhausts the call stack nor has
    // every level's path built anew.
    struct Level {
        const TIniEntry* key;
        std::size_t nextChild;
        std::size_t parentPathLength;
    };
    std::vector<Level> levels{{&m_root, 0, 0}};
    std::string path;
    while (!levels.empty()) {
        Level& level = levels.back();
        const auto& children = level.key->Children();
        // When a key's children are used up, the path is cut back to what it was before that key's
        // name was added.
        if (level.nextChild == children.size()) {
            path.resize(level.parentPathLength);
            levels.pop_back();
            continue;
        }
        const TIniEntry& child = *children[level.nextChild++];
        // Plain values were already written under their parent's header.
        if (!child.IsKey()) {
            continue;
        }
        const std::size_t parentPathLength = path.size();
        // Keys directly under the root get no leading delimiter, giving "[a]" and "[a\b]";
        // parseText adds the delimiter when it opens them.
        if (levels.size() > 1) {
            path += Delimiter;
        }
        path += child.Name();
        appendLine(out, std::string());
        appendLine(out, "[" + path + "]");
        appendValueLines(child, out);
        // level is not used after this push, which can reallocate levels; the child's header and
        // values are written before any header of its subkeys.
        levels.push_back({&child, 0, parentPathLength});
    }
}

void TIniStore::appendLine(std::string& out, const std::string& line) const {
    out += line;
    // Every line ends in CR LF, and a line that already ends in CR LF gets no second one.
    if (!line.ends_with("\r\n")) {
        out += "\r\n";
    }
}

bool TIniStore::ListSubKeys(std::string_view key, std::vector<std::string>& names) {
    // The key is created when missing, which marks the store modified; names are appended to
    // whatever the vector already holds.
    const KeyVisit visit(*this, key, true);
    if (!visit.opened()) {
        return false;
    }
    for (const auto& child : m_currentKey->Children()) {
        if (child->IsKey()) {
            names.push_back(child->Name());
        }
    }
    return true;
}

TIniEntry* TIniStore::GetValueEntry(std::string_view key, std::string_view name) {
    const KeyVisit visit(*this, key, false);
    if (!visit.opened()) {
        return nullptr;
    }
    // With an empty name the key itself is the value entry, since keys may carry values; the root
    // never is.
    if (!name.empty()) {
        return m_currentKey->FindChild(name);
    }
    return m_currentKey == &m_root ? nullptr : m_currentKey;
}

bool TIniStore::ReadStringList(std::string_view key, std::string_view name, std::vector<std::string>& list) {
    const TIniEntry* entry = GetValueEntry(key, name);
    if (entry == nullptr || entry->Kind() != TIniValueKind::StringList) {
        return false;
    }
    list = std::get<std::vector<std::string>>(entry->Value());
    return true;
}

TIniEntry* TIniStore::CreateValue(std::string_view key, std::string_view name) {
    const KeyVisit visit(*this, key, true);
    if (!visit.opened()) {
        return nullptr;
    }
    // An existing entry only loses its value, so a key of that name keeps its key status and
    // children.
    TIniEntry* entry = m_currentKey->FindChild(name);
    if (entry == nullptr) {
        entry = &m_currentKey->AddChild(std::string(name), false);
    } else {
        entry->ReleaseValue();
    }
    m_modified = true;
    return entry;
}

bool TIniStore::WriteStringList(std::string_view key, std::string_view name, const std::vector<std::string>& list) {
    TIniEntry* entry = CreateValue(key, name);
    if (entry == nullptr) {
        return false;
    }
    entry->SetValue(list);
    m_modified = true;
    // Save may throw; its result does not change the return value.
    if (!LazyWrite) {
        Save();
    }
    return true;
}

bool TIniStore::DeleteEntry(std::string_view key, std::string_view name) {
    TIniEntry* entry = GetValueEntry(key, name);
    if (entry == nullptr || entry == &m_root) {
        return false;
    }
    TIniEntry* parent = entry->Parent();
    // The current key is moved out of the subtree before it is freed, so m_currentKey never points
    // into freed entries.
    if (isWithin(m_currentKey, entry)) {
        m_currentKey = parent;
        m_currentPath = pathOf(*parent);
    }
    parent->RemoveChild(*entry);
    m_modified = true;
    return true;
}

} // namespace velloquin
