#include "wrappinglabel.h"

#include <QFontInfo>
#include <QPainter>
#include <QTextLayout>

namespace corvane {

namespace {

// Lays `text` out in lines of `width`, one every `step` pixels, with each
// baseline a pixel above the bottom of its em box.
void layOut(QTextLayout &layout, qreal width, int step)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (int i = 0;; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, (i + 1) * step - 1 - line.ascent()));
    }
    layout.endLayout();
}

} // namespace

int WrappingLabel::lineCount() const
{
    QTextLayout layout(text(), font());
    layOut(layout, contentsRect().width(), QFontInfo(font()).pixelSize());
    return layout.lineCount();
}

void WrappingLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    QTextLayout layout(text(), font());
    layOut(layout, contentsRect().width(), QFontInfo(font()).pixelSize());
    layout.draw(&painter, contentsRect().topLeft());
}

} // namespace corvane
