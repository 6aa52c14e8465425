#include "mmcontrolbar.h"

#include "audiolevel.h"
#include "recordercontroller.h"
#include "wavformat.h"

#include <QPainter>

namespace corvane {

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
    if (qAbs(meter - m_meter) < 0.005f)
        return;
    m_meter = meter;
    update();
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

QString MMControlBar::elapsedText() const
{
    return corvane::elapsedText(m_frames, WavFormat::SampleRate);
}

void MMControlBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, palette().button());
    p.setPen(palette().mid().color());
    p.drawRect(r.adjusted(0, 0, -1, -1));

    const int pad = qMax(2, r.height() / 8);
    const QRect inner = r.adjusted(pad, pad, -pad, -pad);
    const int textHeight = inner.height() / 2;

    // Top half: a state lamp, the state and the elapsed time.
    const QRect top(inner.left(), inner.top(), inner.width(), textHeight);
    const int lamp = qMax(4, textHeight - 4);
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
    p.setPen(palette().buttonText().color());
    const QRect textRect = top.adjusted(lamp + pad, 0, 0, 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, stateText());
    p.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter, elapsedText());

    // Bottom half: the level meter, green to -12 dBFS, then yellow, red
    // from -3 dBFS.
    const QRect meter(inner.left(), top.bottom() + 2, inner.width(), inner.bottom() - top.bottom() - 2);
    p.fillRect(meter, palette().base());
    const int filled = int(meter.width() * m_meter);
    if (filled > 0) {
        const int greenEnd = int(meter.width() * (1.0f - 12.0f / 60.0f));
        const int yellowEnd = int(meter.width() * (1.0f - 3.0f / 60.0f));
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
