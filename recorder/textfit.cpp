/*
 * Shrinks the font of a fixed-size control until every text it may show fits the area its style
 * leaves for text. Each fit function works out that area, then gives shrinkUntil a test: the
 * font's line height must fit the area's height, and each text's advance must fit its width.
 * shrinkUntil puts every font it tries on the widget itself. So the widget ends with the first
 * font that passed or, on failure, the smallest font tried. clockTextsToFit supplies the texts for
 * a clock field.
 */
#include "textfit.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

#include <functional>

namespace corvane {

namespace {

// Half-point steps from a fractional size can pass below this. From 9.3 points the tries go 8.8,
// and so on to 6.3, then 5.8, and then the loop stops.
constexpr qreal SmallestPoints = 6.0;
// A line edit's text starts this far inside its contents, on each side
// (QLineEditPrivate::horizontalMargin), and needs one more pixel for the
// cursor at its end.
constexpr int LineEditMargin = 2;

// Sets fonts on `widget`, from its own down by half points, until `fits`
// says yes for the font it has.
bool shrinkUntil(QWidget *widget, const std::function<bool(const QFontMetrics &)> &fits)
{
    QFont f = widget->font();
    for (;;) {
        // The font goes on the widget before the test, because fitList's test reads the widget's
        // row height.
        widget->setFont(f);
        if (fits(QFontMetrics(f)))
            return true;
        // A font sized in pixels reports -1 points, so it is tested once and left as it is.
        if (f.pointSizeF() <= SmallestPoints)
            return false;
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
}

// An empty list passes, so only the height test decides.
bool allFit(const QFontMetrics &fm, const QStringList &texts, int width)
{
    for (const QString &t : texts) {
        if (fm.horizontalAdvance(t) > width)
            return false;
    }
    return true;
}

} // namespace

bool fitLineEdit(QLineEdit *edit, const QStringList &texts)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    // A 100-pixel-wide contents rect allows texts up to 100 - 2*2 - 1 = 95 pixels wide.
    const int width = contents.width() - 2 * LineEditMargin - 1;
    return shrinkUntil(edit, [&](const QFontMetrics &fm) {
        return fm.height() <= contents.height() && allFit(fm, texts, width);
    });
}

bool fitLabel(QLabel *label, const QStringList &texts)
{
    // contentsRect already leaves out the frame; the label's margin comes off each side as well.
    const QRect area = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
    return shrinkUntil(label, [&](const QFontMetrics &fm) {
        return fm.height() <= area.height() && allFit(fm, texts, area.width());
    });
}

bool fitButton(QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    return shrinkUntil(button, [&](const QFontMetrics &fm) {
        // Only the button's current text is checked.
        return fm.height() <= contents.height() && allFit(fm, {button->text()}, contents.width());
    });
}

bool fitList(QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    QStyleOption option;
    option.initFrom(list);
    // The item delegate keeps this much room on each side of a text.
    const int textMargin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, list) + 1;
    const QRect viewport = list->contentsRect();
    const bool fits = shrinkUntil(list, [&](const QFontMetrics &fm) {
        // Row heights are read again for each font. A smaller font can bring count * row height
        // within the viewport, which drops the scroll bar and frees its width for the texts.
        const int rows = list->count() * list->sizeHintForRow(0);
        int width = viewport.width();
        if (rows > viewport.height())
            width -= list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, &option, list);
        return fm.height() <= viewport.height() && allFit(fm, texts, width - 2 * textMargin);
    });
    // On failure the scroll bar policy is left as it was.
    if (fits)
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return fits;
}

QStringList clockTextsToFit()
{
    QStringList texts;
    // Ten texts, one per digit: "00:00:00", "11:11:11" and so on to "99:99:99".
    for (char d = '0'; d <= '9'; ++d) {
        const QString two(2, QLatin1Char(d));
        texts << two + QLatin1Char(':') + two + QLatin1Char(':') + two;
    }
    return texts;
}

} // namespace corvane
