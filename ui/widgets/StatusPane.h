// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>

namespace velloquin::ui {

// A pane of the status bar that never draws over its neighbours. A pane that
// elides gives way first: a text longer than its room ends in "…", and the
// whole text is in its tool tip and its accessible description. A pane that
// widens always shows its whole text, and is at least `leastWidth` wide.
class TStatusPane : public QLabel {
    Q_OBJECT

public:
    enum class TOverflow { Elide, Widen };

    explicit TStatusPane(TOverflow overflow, int leastWidth = 0, QWidget* parent = nullptr);

    // The text as the pane shows it.
    QString shownText() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TOverflow m_overflow;
    int m_leastWidth;
};

} // namespace velloquin::ui
