#pragma once

#include <QWidget>
#include <cstdint>

namespace velloquin::ui {

// The extraction's progress: while a scan runs, its whole length is maroon
// for the carrier's size, printed on it, and a lime part grows from the left
// as the scan advances. Empty otherwise.
class TScanProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit TScanProgressBar(QWidget* parent = nullptr);

    void start(std::uint64_t total);
    void setPosition(std::uint64_t position);
    void clear();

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
