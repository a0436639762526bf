// SPDX-License-Identifier: GPL-3.0-or-later
#include "ApplicationStyle.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>

namespace velloquin::ui {

int TApplicationStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                 QStyleHintReturn* returnData) const {
    if (hint == SH_ToolTip_WakeUpDelay) {
        return 500;
    }
    // A drop-down list placed over its box, as some styles draw it, shows
    // every item and ignores the number of visible rows a list asks for.
    if (hint == SH_ComboBox_Popup) {
        return 0;
    }
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

void TApplicationStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    // A tab bar learns which tab is under the mouse only from hover events.
    if (qobject_cast<QTabBar*>(widget) != nullptr) {
        widget->setAttribute(Qt::WA_Hover);
    }
}

void TApplicationStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                    const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    // Not every style marks the tab under the mouse; this one always does,
    // with a tint of the selection colour over the tab's face.
    if (element == CE_TabBarTabShape && (option->state & State_MouseOver) && !(option->state & State_Selected) &&
        (option->state & State_Enabled)) {
        QColor tint = option->palette.color(QPalette::Highlight);
        tint.setAlpha(64);
        painter->fillRect(option->rect.adjusted(2, 2, -2, 0), tint);
    }
}

} // namespace velloquin::ui
