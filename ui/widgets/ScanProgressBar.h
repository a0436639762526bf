// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>

namespace velloquin::ui {

// The extraction's progress: while a scan runs, its whole length is maroon
// for the carrier's size in bytes, printed on it, and a lime part grows from
// the left as the scan advances. Empty otherwise.
class TScanProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit TScanProgressBar(QWidget* parent = nullptr);

    void start(std::uint64_t total);
    void setPosition(std::uint64_t position);
    void clear();

    // The parts ahead of the scan and behind it.
    static inline const QColor kAheadColor{128, 0, 0};
    static inline const QColor kScannedColor{0, 255, 0};
    // The colour of the size printed over `fill`: black or white, whichever
    // reads on it, so that each part of the number reads in any palette.
    static QColor textColor(const QColor& fill);

    std::uint64_t total() const { return m_total; }
    std::uint64_t position() const { return m_position; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::uint64_t m_total = 0;
    std::uint64_t m_position = 0;
};

} // namespace velloquin::ui
