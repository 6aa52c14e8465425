#include "clockticker.h"

#include "clock.h"
#include "clocktext.h"

namespace corvane {

namespace {
constexpr int HalfSecondMs = 500;
// Fire this long after the boundary, so the clock read in the tick is
// surely past it even when the timer fires a hair early.
constexpr int MarginMs = 2;
} // namespace

ClockTicker::ClockTicker(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{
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

void ClockTicker::tickNow()
{
    emit tick(clockText(m_clock.now().time()));
}

void ClockTicker::armNext()
{
    // Re-arm toward the next half-second boundary of the wall clock rather
    // than a fixed interval, so drift and slow handlers never accumulate.
    const int msec = m_clock.now().time().msec() % HalfSecondMs;
    m_timer.start(HalfSecondMs - msec + MarginMs);
}

} // namespace corvane
