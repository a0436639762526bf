// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "MRUMenu.h"

class QMenu;

namespace velloquin {
class TMRUList;
}

namespace velloquin::ui {

// The Reopen submenu showing a recent-files list. A chosen item is handed to
// the list once the menu has closed, since the list rebuilds the menu then.
class TRecentFilesMenu : public TMRUMenu {
public:
    TRecentFilesMenu(QMenu* menu, TMRUList& list);

    void SetItems(const std::vector<TMRUMenuItem>& items) override;
    void SetEnabled(bool enabled) override;

private:
    QMenu* m_menu;
    TMRUList& m_list;
};

} // namespace velloquin::ui
