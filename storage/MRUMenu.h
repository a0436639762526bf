// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace velloquin {

struct TMRUEntry;

// One item of the recent-files submenu, as the list wants it shown.
struct TMRUMenuItem {
    std::string Caption;
    TMRUEntry* Entry = nullptr;
    // Starts a new menu column: the first entry of every section after the first.
    bool NewColumn = false;
};

// The menu that shows the entries; the window implements it with its own menu.
class TMRUMenu {
public:
    virtual ~TMRUMenu() = default;
    // Replaces every item of the submenu.
    virtual void SetItems(const std::vector<TMRUMenuItem>& items) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};

} // namespace velloquin
