// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace velloquin {

// The kinds of value an entry can hold, numbered as the file's readers know them.
enum class TIniValueKind : std::uint8_t { None = 0, Boolean, Integer, String, StringList, Binary, Pair };

struct TIniPair {
    std::int32_t low = 0;
    std::int32_t high = 0;
    bool operator==(const TIniPair&) const = default;
};

// The alternatives are in the order of TIniValueKind, so index() is the kind.
using TIniValue = std::variant<std::monostate, bool, std::int32_t, std::string, std::vector<std::string>,
                               std::vector<std::uint8_t>, TIniPair>;

// One node of the storage tree: a key (which may have children and may also
// carry a value) or a plain value (which never has children).
class TIniEntry {
public:
    TIniEntry(std::string name, bool isKey, TIniEntry* parent);
    TIniEntry(const TIniEntry&) = delete;
    TIniEntry& operator=(const TIniEntry&) = delete;

    const std::string& Name() const { return m_name; }
    bool IsKey() const { return m_isKey; }
    void MakeKey() { m_isKey = true; }
    TIniEntry* Parent() const { return m_parent; }

    TIniValueKind Kind() const { return static_cast<TIniValueKind>(m_value.index()); }
    const TIniValue& Value() const { return m_value; }
    TIniValue& Value() { return m_value; }
    void SetValue(TIniValue value) { m_value = std::move(value); }
    void ReleaseValue() { m_value = std::monostate{}; }

    const std::vector<std::unique_ptr<TIniEntry>>& Children() const { return m_children; }
    // The first child whose name matches, ignoring ASCII case and surrounding
    // blanks. Children are indexed by that form of their name, so a lookup
    // does not walk the list.
    TIniEntry* FindChild(std::string_view name) const;
    TIniEntry& AddChild(std::string name, bool isKey);
    // Frees the child with its whole subtree.
    void RemoveChild(const TIniEntry& child);
    void ClearChildren();

private:
    std::vector<std::unique_ptr<TIniEntry>> m_children;
    // The first child in child order for each name as FindChild compares it.
    std::unordered_map<std::string, TIniEntry*> m_childIndex;
    bool m_isKey;
    TIniEntry* m_parent;
    TIniValue m_value;
    std::string m_name;
};

} // namespace velloquin
