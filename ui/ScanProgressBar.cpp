#include "ScanProgressBar.h"

#include <QPainter>
#include <QStyleOptionFrame>

namespace velloquin::ui {

TScanProgressBar::TScanProgressBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("progressbar1"));
    setToolTip(QStringLiteral("Progress bar"));
    setAccessibleName(QStringLiteral("Progress:"));
}

void TScanProgressBar::start(std::uint64_t total) {
    m_total = total;
    m_position = 0;
    update();
}

void TScanProgressBar::setPosition(std::uint64_t position) {
    m_position = std::min(position, m_total);
    update();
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
    painter.fillRect(inside, QColor(128, 0, 0));
    const auto done = static_cast<int>(static_cast<double>(m_position) / static_cast<double>(m_total) * inside.width());
    painter.fillRect(QRect(inside.topLeft(), QSize(done, inside.height())), QColor(0, 255, 0));
    painter.setPen(Qt::black);
    painter.drawText(inside, Qt::AlignCenter, QString::number(m_total));
}

} // namespace velloquin::ui
