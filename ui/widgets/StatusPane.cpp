// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusPane.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>
#include <mutex>

namespace velloquin::ui {

namespace {

// What assistive technology sees of a pane: its name, and the whole text as
// its description, however much of it fits.
class TStatusPaneAccessible : public QAccessibleWidget {
public:
    explicit TStatusPaneAccessible(TStatusPane* pane) : QAccessibleWidget(pane, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const auto* pane = static_cast<const TStatusPane*>(widget());
        if (kind == QAccessible::Name) {
            return pane->accessibleName().isEmpty() ? pane->text() : pane->accessibleName();
        }
        if (kind == QAccessible::Description) {
            return pane->text();
        }
        return QAccessibleWidget::text(kind);
    }
};

QAccessibleInterface* statusPaneAccessible(const QString& className, QObject* object) {
    auto* pane = qobject_cast<TStatusPane*>(object);
    return className == QLatin1String("velloquin::ui::TStatusPane") && pane != nullptr ? new TStatusPaneAccessible(pane)
                                                                                       : nullptr;
}

} // namespace

TStatusPane::TStatusPane(TOverflow overflow, int leastWidth, QWidget* parent)
    : QLabel(parent), m_overflow(overflow), m_leastWidth(leastWidth) {
    // Before anything asks for a pane's accessible interface, which is then kept.
    static std::once_flag factoryInstalled;
    std::call_once(factoryInstalled, [] { QAccessible::installFactory(statusPaneAccessible); });
}

QString TStatusPane::shownText() const {
    if (m_overflow == TOverflow::Widen) {
        return text();
    }
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width() - 2 * margin());
}

QSize TStatusPane::minimumSizeHint() const {
    const QSize whole = QLabel::minimumSizeHint();
    if (m_overflow == TOverflow::Elide) {
        return {m_leastWidth, whole.height()};
    }
    return {std::max(m_leastWidth, whole.width()), whole.height()};
}

QSize TStatusPane::sizeHint() const {
    const QSize whole = QLabel::sizeHint();
    return {std::max(m_leastWidth, whole.width()), whole.height()};
}

bool TStatusPane::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty()) {
        // The whole text, when the pane shows only a part of it.
        const auto* help = static_cast<QHelpEvent*>(event);
        if (shownText() != text()) {
            QToolTip::showText(help->globalPos(), text(), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QLabel::event(event);
}

void TStatusPane::paintEvent(QPaintEvent* event) {
    if (m_overflow == TOverflow::Widen) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, static_cast<int>(QStyle::visualAlignment(layoutDirection(), alignment())),
                          palette(), isEnabled(), shownText(), foregroundRole());
}

} // namespace velloquin::ui
