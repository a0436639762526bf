// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScanProgressBar.h"

#include "Readability.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStyleOptionFrame>
#include <mutex>

namespace velloquin::ui {

namespace {

// What assistive technology sees of the bar: a progress bar whose value is
// the scan position and whose maximum is the carrier's size.
class TScanProgressAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TScanProgressAccessible(TScanProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ValueInterface ? static_cast<QAccessibleValueInterface*>(this)
                                                   : QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return QVariant::fromValue(bar()->position()); }
    void setCurrentValue(const QVariant& /*value*/) override {}
    QVariant maximumValue() const override { return QVariant::fromValue(bar()->total()); }
    QVariant minimumValue() const override { return QVariant::fromValue(std::uint64_t{0}); }
    QVariant minimumStepSize() const override { return QVariant::fromValue(std::uint64_t{1}); }

private:
    const TScanProgressBar* bar() const { return static_cast<const TScanProgressBar*>(widget()); }
};

QAccessibleInterface* scanProgressAccessible(const QString& className, QObject* object) {
    auto* bar = qobject_cast<TScanProgressBar*>(object);
    return className == QLatin1String("velloquin::ui::TScanProgressBar") && bar != nullptr
               ? new TScanProgressAccessible(bar)
               : nullptr;
}

} // namespace

TScanProgressBar::TScanProgressBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progressbar1"));
    // Before anything asks for the bar's accessible interface, which is then kept.
    static std::once_flag factoryInstalled;
    std::call_once(factoryInstalled, [] { QAccessible::installFactory(scanProgressAccessible); });
    const QString meaning = QStringLiteral("The number is the carrier file's size in bytes; the green part grows "
                                           "from the left as the search for the message goes through the file.");
    setToolTip(meaning);
    setAccessibleName(QStringLiteral("Progress:"));
    setAccessibleDescription(meaning);
}

void TScanProgressBar::start(std::uint64_t total) {
    m_total = total;
    m_position = 0;
    update();
}

void TScanProgressBar::setPosition(std::uint64_t position) {
    m_position = std::min(position, m_total);
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, QVariant::fromValue(m_position));
        QAccessible::updateAccessibility(&event);
    }
}

void TScanProgressBar::clear() {
    m_total = 0;
    m_position = 0;
    update();
}

QSize TScanProgressBar::sizeHint() const {
    return {441, std::max(17, fontMetrics().height() + 4)};
}

void TScanProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionFrame frame;
    frame.initFrom(this);
    frame.lineWidth = 1;
    frame.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
    if (m_total == 0) {
        return;
    }
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    const auto done = static_cast<int>(static_cast<double>(m_position) / static_cast<double>(m_total) * inside.width());
    const QRect scanned(inside.topLeft(), QSize(done, inside.height()));
    const QRect ahead(scanned.topRight() + QPoint(1, 0), inside.bottomRight());
    // The size is written across both parts, in the colour each part needs.
    for (const auto& [part, fill] : {std::pair{ahead, kAheadColor}, std::pair{scanned, kScannedColor}}) {
        painter.save();
        painter.setClipRect(part);
        painter.fillRect(part, fill);
        painter.setPen(textColor(fill));
        painter.drawText(inside, Qt::AlignCenter, QString::number(m_total));
        painter.restore();
    }
}

QColor TScanProgressBar::textColor(const QColor& fill) {
    return textColorOn(fill);
}

} // namespace velloquin::ui
