#include "clockticker.h"

#include "clock.h"
#include "clocktext.h"

namespace corvane {

int ClockTicker::msUntilNextTick(int msecOfSecond, int leadMs)
{
    const int into = (((msecOfSecond + leadMs) % IntervalMs) + IntervalMs) % IntervalMs;
    return IntervalMs - into + MarginMs;
}

ClockTicker::ClockTicker(const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_timer(this)
{
    // A single shot re-armed on every tick: a repeating timer would keep the
    // phase of the moment it was started and drift with every late wake-up.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        tickNow();
        armNext();
    });
}

void ClockTicker::start()
{
    tickNow();
    armNext();
}

void ClockTicker::stop()
{
    m_timer.stop();
}

bool ClockTicker::isActive() const
{
    return m_timer.isActive();
}

int ClockTicker::armedInterval() const
{
    return m_timer.interval();
}

void ClockTicker::setLeadMs(int leadMs)
{
    m_leadMs = qBound(0, leadMs, IntervalMs - 1);
}

void ClockTicker::tickNow()
{
    emit tick(clockText(m_clock.now().addMSecs(m_leadMs).time()));
}

void ClockTicker::armNext()
{
    // Re-arm toward the start of the clock's next second rather than a
    // fixed interval, so late wake-ups and slow handlers never accumulate.
    // The clock is read again here, after the tick's handlers ran, so their
    // time is not counted twice.
    m_timer.start(msUntilNextTick(m_clock.now().time().msec(), m_leadMs));
}

} // namespace corvane
