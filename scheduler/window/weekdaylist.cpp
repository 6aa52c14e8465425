#include "weekdaylist.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace corvane {

WeekdayList::WeekdayList(QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(true);
    // The list shows one entry at a time, so the entry in view is the
    // weekday in the editor: scrolling it by hand (the scroll bar's arrows,
    // its track, dragging, the wheel) chooses the entry it brings into view,
    // as a click on that entry does. Scrolling done by the window
    // (showRow) triggers no action and chooses nothing.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (action == QAbstractSlider::SliderNoAction)
            return;
        // The slider's position already holds where the action goes; with
        // one entry a step, it is the row that comes into view.
        const int row = verticalScrollBar()->sliderPosition();
        if (row < 0 || row >= count() || row == currentRow())
            return;
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        emit chosen(row);
    });
}

void WeekdayList::showRow(int row)
{
    m_shownRow = row;
    if (row < 0 || row >= count()) {
        clearSelection();
        return;
    }
    QListWidgetItem *shown = item(row);
    setCurrentItem(shown, QItemSelectionModel::ClearAndSelect);
    scrollToItem(shown, QAbstractItemView::PositionAtTop);
}

void WeekdayList::mousePressEvent(QMouseEvent *event)
{
    m_pressed = event->button() == Qt::LeftButton;
    QListWidget::mousePressEvent(event);
}

void WeekdayList::mouseReleaseEvent(QMouseEvent *event)
{
    QListWidget::mouseReleaseEvent(event);
    const bool leftClick = m_pressed && event->button() == Qt::LeftButton;
    m_pressed = false;
    QListWidgetItem *released = itemAt(event->position().toPoint());
    if (leftClick && released) {
        setCurrentItem(released, QItemSelectionModel::ClearAndSelect);
        emit chosen(row(released));
        return;
    }
    // Released beside the entries, or another button: no choice, and the
    // entry shown stays the one the window showed.
    showRow(m_shownRow);
}

void WeekdayList::keyPressEvent(QKeyEvent *event)
{
    const int before = currentRow();
    QListWidget::keyPressEvent(event);
    if (currentRow() == before && currentRow() >= 0
        && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        setCurrentRow(currentRow(), QItemSelectionModel::ClearAndSelect);
        emit chosen(currentRow());
        return;
    }
    reportMove(before);
}

void WeekdayList::inputMethodEvent(QInputMethodEvent *event)
{
    // Text typed through an input method searches the entries, as a key does.
    const int before = currentRow();
    QListWidget::inputMethodEvent(event);
    reportMove(before);
}

void WeekdayList::reportMove(int before)
{
    const int now = currentRow();
    if (now == before || now < 0)
        return;
    setCurrentRow(now, QItemSelectionModel::ClearAndSelect);
    emit chosen(now);
}

void WeekdayList::resizeEvent(QResizeEvent *event)
{
    QListWidget::resizeEvent(event);
    fitRowsToViewport();
}

void WeekdayList::fitRowsToViewport()
{
    // One entry fills the inside: the list's height is fixed by the layout
    // and holds one line of text, and part of a second would only show half
    // a weekday.
    const int height = qMax(1, viewport()->height());
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(1, height));
    verticalScrollBar()->setSingleStep(1);
    if (m_shownRow >= 0 && m_shownRow < count())
        scrollToItem(item(m_shownRow), QAbstractItemView::PositionAtTop);
}

} // namespace corvane
