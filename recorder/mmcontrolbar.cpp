/*
 * Draws the recorder's status bar: a state lamp, the state word or a status text, and the elapsed
 * time in the top half, with a level meter in the bottom half. Each setter stores its value and
 * repaints only when the visible picture changes. fitFont shrinks the font until every text it may
 * show fits, and runs again on resize and when new status texts arrive. paintEvent works out its
 * layout again from the current size and font each time it runs.
 */
#include "mmcontrolbar.h"

#include "audiolevel.h"
#include "recordercontroller.h"
#include "wavformat.h"

#include <QApplication>
#include <QPainter>

namespace corvane {

namespace {

// The widest elapsed time the bar makes room for (ten hours and more of
// recording take no more digits than this).
const QString WidestElapsed = QStringLiteral("00:00:00");

int padding(const QRect &r)
{
    // An eighth of the height, never under 2 px: a bar 40 px tall gets 5 px of padding.
    return qMax(2, r.height() / 8);
}

} // namespace

MMControlBar::MMControlBar(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MMControlBar::setDeviceState(DeviceState state)
{
    if (m_state == state)
        return;
    m_state = state;
    // Leaving Recording empties the meter. A later setLevel call fills it again.
    if (state != DeviceState::Recording)
        m_meter = 0.0f;
    if (state == DeviceState::NotOpen)
        m_frames = 0;
    update();
}

void MMControlBar::setElapsedFrames(qint64 frames)
{
    // Repaint only when the shown second changes.
    const bool visible = frames / WavFormat::SampleRate != m_frames / WavFormat::SampleRate;
    m_frames = frames;
    if (visible)
        update();
}

void MMControlBar::setLevel(float peak)
{
    const float meter = corvane::meterPosition(peak);
    // A change under 0.005 (half a percent of the meter's width) is too small to see, so it causes
    // no repaint.
    if (qAbs(meter - m_meter) < 0.005f)
        return;
    m_meter = meter;
    update();
}

void MMControlBar::setStatus(const QString &text, StatusLevel level, const QString &detail)
{
    // The tooltip is updated even when the text and level are unchanged, so a new detail still
    // shows.
    setToolTip(detail);
    if (text == m_status && level == m_level)
        return;
    m_status = text;
    m_level = level;
    update();
}

void MMControlBar::setStatusTexts(const QStringList &texts)
{
    m_statusTexts = texts;
    // New texts may be wider than the old ones, so the font is fitted again.
    fitFont();
}

QString MMControlBar::stateText() const
{
    switch (m_state) {
    case DeviceState::NotOpen:
        return QStringLiteral("未打开");
    case DeviceState::Stopped:
        return QStringLiteral("已停止");
    case DeviceState::Recording:
        return QStringLiteral("录音中");
    }
    return {};
}

QString MMControlBar::shownText() const
{
    return m_status.isEmpty() ? stateText() : m_status;
}

QString MMControlBar::elapsedText() const
{
    return corvane::elapsedText(m_frames, WavFormat::SampleRate);
}

QStringList MMControlBar::textsToFit() const
{
    // The three state words always take part, so a change of state never shows a text that
    // overflows.
    return QStringList {QStringLiteral("未打开"), QStringLiteral("已停止"), QStringLiteral("录音中")}
    + m_statusTexts;
}

QRect MMControlBar::topRow() const
{
    const QRect r = rect();
    const int pad = padding(r);
    const QRect inner = r.adjusted(pad, pad, -pad, -pad);
    return QRect(inner.left(), inner.top(), inner.width(), inner.height() / 2);
}

QRect MMControlBar::elapsedRect() const
{
    const QRect top = topRow();
    const int width = fontMetrics().horizontalAdvance(WidestElapsed);
    // The elapsed area is right-aligned in the top row and as wide as "00:00:00" in the current
    // font.
    return QRect(top.right() - width + 1, top.top(), width, top.height());
}

QRect MMControlBar::textRect() const
{
    const QRect top = topRow();
    const int pad = padding(rect());
    const int lamp = qMax(4, top.height() - 4);
    const int left = top.left() + lamp + pad;
    // The text lies between the lamp plus padding and the elapsed area minus padding. The lamp is
    // the row height less 4 px, at least 4 px.
    return QRect(left, top.top(), elapsedRect().left() - pad - left, top.height());
}

void MMControlBar::fitFont()
{
    // From the font the bar was given, smaller by half points until every
    // text fits its area (the areas follow the font: the elapsed time's
    // room shrinks with it).
    QFont f = parentWidget() ? parentWidget()->font() : QApplication::font(this);
    const QStringList texts = textsToFit();
    for (;;) {
        setFont(f);
        const QFontMetrics fm(f);
        const QRect area = textRect();
        bool fits = fm.height() <= area.height();
        for (const QString &t : texts)
            fits = fits && fm.horizontalAdvance(t) <= area.width();
        // Shrinking stops at 6 pt even if some text still does not fit.
        if (fits || f.pointSizeF() <= 6.0)
            break;
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    update();
}

void MMControlBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitFont();
}

void MMControlBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().button());
    p.setPen(palette().mid().color());
    p.drawRect(r.adjusted(0, 0, -1, -1));

    const int pad = padding(r);
    const QRect inner = r.adjusted(pad, pad, -pad, -pad);
    const QRect top = topRow();

    // Top half: a state lamp, the state (or status) and the elapsed time.
    const int lamp = qMax(4, top.height() - 4);
    const QRect lampRect(top.left(), top.center().y() - lamp / 2, lamp, lamp);
    QColor lampColor = palette().mid().color();
    if (m_state == DeviceState::Recording)
        lampColor = QColor(210, 30, 30);
    else if (m_state == DeviceState::Stopped)
        lampColor = QColor(220, 160, 0);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(lampColor);
    p.drawEllipse(lampRect);
    p.setRenderHint(QPainter::Antialiasing, false);
    QColor textColor = palette().buttonText().color();
    // The warning and error colours apply only while a status text is shown; the state word keeps
    // the normal text colour.
    if (!m_status.isEmpty() && m_level == StatusLevel::Error)
        textColor = QColor(200, 0, 0);
    else if (!m_status.isEmpty() && m_level == StatusLevel::Warning)
        textColor = QColor(190, 90, 0);
    p.setPen(textColor);
    p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
    p.setPen(palette().buttonText().color());
    p.drawText(elapsedRect(), Qt::AlignRight | Qt::AlignVCenter, elapsedText());

    // Bottom half: the level meter, green to -12 dBFS, then yellow, red
    // from -3 dBFS.
    const QRect meter(inner.left(), top.bottom() + 2, inner.width(), inner.bottom() - top.bottom() - 2);
    p.fillRect(meter, palette().base());
    const int filled = int(meter.width() * m_meter);
    if (filled > 0) {
        // The 60 matches meterPosition's default floor. On a 200 px meter, green runs to 160 px
        // and yellow to 190 px.
        const int greenEnd = int(meter.width() * (1.0f - 12.0f / 60.0f));
        const int yellowEnd = int(meter.width() * (1.0f - 3.0f / 60.0f));
        // Each band is painted only up to the filled width, so a meter at 0.5 shows green alone.
        const auto band = [&](int from, int to, const QColor &c) {
            if (filled > from)
                p.fillRect(QRect(meter.left() + from, meter.top(), qMin(filled, to) - from, meter.height()), c);
        };
        band(0, greenEnd, QColor(40, 170, 60));
        band(greenEnd, yellowEnd, QColor(220, 190, 0));
        band(yellowEnd, meter.width(), QColor(210, 30, 30));
    }
    p.setPen(palette().mid().color());
    p.setBrush(Qt::NoBrush);
    p.drawRect(meter.adjusted(0, 0, -1, -1));
}

} // namespace corvane
