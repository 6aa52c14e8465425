#pragma once

#include <QListWidget>

namespace corvane {

// The weekday selector. It reports the operator's choice of an entry, and
// nothing else: a click released on an entry, a key press on the list
// that moves to another entry (arrows, Home, End, a typed letter) or
// confirms the current one (Enter), or the list scrolled by hand to
// another entry (its scroll bar's arrows or track, a drag, the wheel), so
// the entry in view is always the one chosen. Keyboard focus arriving at
// the list (where Qt makes an entry current by itself) and the window
// showing an entry choose nothing.
//
// The entries are as tall as the list's inside, so the list always shows
// one whole entry, never part of one, and scrolls by whole entries.
class WeekdayList : public QListWidget
{
    Q_OBJECT
public:
    explicit WeekdayList(QWidget *parent = nullptr);

    // Shows `row` selected and scrolled into view, without a choice.
    void showRow(int row);
    // The row last shown; -1 before any.
    int shownRow() const { return m_shownRow; }

signals:
    // The operator chose the entry in `row`; it is current and selected.
    void chosen(int row);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reportMove(int before);
    void fitRowsToViewport();

    int m_shownRow = -1;
    bool m_pressed = false;
};

} // namespace corvane
