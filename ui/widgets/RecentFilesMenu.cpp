// SPDX-License-Identifier: GPL-3.0-or-later
#include "RecentFilesMenu.h"

#include "MRUList.h"

#include <QMenu>
#include <QTimer>

namespace velloquin::ui {

namespace {

// The caption as the list builds it, with the ampersands of the path doubled
// so that only the accelerator the list chose acts as one.
QString menuText(const std::string& caption) {
    const QString text = QString::fromStdString(caption);
    const bool accelerated = text.startsWith(u'&');
    const qsizetype keep = accelerated ? 2 : 0;
    QString escaped = text.mid(keep);
    escaped.replace(u'&', QStringLiteral("&&"));
    return text.left(keep) + escaped;
}

} // namespace

TRecentFilesMenu::TRecentFilesMenu(QMenu* menu, TMRUList& list) : m_menu(menu), m_list(list) {}

void TRecentFilesMenu::SetItems(const std::vector<TMRUMenuItem>& items) {
    m_menu->clear();
    for (const TMRUMenuItem& item : items) {
        QAction* action = m_menu->addAction(menuText(item.Caption));
        TMRUEntry* entry = item.Entry;
        QObject::connect(action, &QAction::triggered, m_menu,
                         [this, entry] { QTimer::singleShot(0, m_menu, [this, entry] { m_list.Click(entry); }); });
    }
}

void TRecentFilesMenu::SetEnabled(bool enabled) {
    m_menu->setEnabled(enabled);
}

} // namespace velloquin::ui
