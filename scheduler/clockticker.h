#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace corvane {

class Clock;

// Turns a clock into clock texts. Each tick reads the clock and emits the
// clock text; the windows set it on their clock label, and a change of that
// label runs the matcher. Ticks are precise and aligned to the second of
// the clock, one a second, so a new second is seen within a few
// milliseconds of its start and an idle program wakes once a second.
class ClockTicker : public QObject
{
    Q_OBJECT
public:
    static constexpr int IntervalMs = 1000;
    // A tick aims this long after the boundary, so the clock read in the
    // tick is surely past it. The timer runs on the monotonic clock and
    // never fires before its time; the wall clock may be slewed against it
    // by at most half a millisecond a second, that is over one interval.
    // The interval is computed from a clock read in whole milliseconds,
    // which only ever moves the tick later.
    static constexpr int MarginMs = 1;

    // Milliseconds from a moment `msecOfSecond` (0..999) into a second until
    // the next tick: the next second's start plus the margin. Always at
    // least the margin, at most a second plus the margin.
    static int msUntilNextTick(int msecOfSecond);

    explicit ClockTicker(Clock &clock, QObject *parent = nullptr);

    // Starts ticking: one tick now, then one at the start of every second.
    void start();
    void stop();
    bool isActive() const;
    // The interval the timer was last armed with, in milliseconds.
    int armedInterval() const;

    // One tick: reads the clock and emits tick(). Public so tests drive a
    // virtual clock without any timer.
    void tickNow();

signals:
    void tick(const QString &clockText);

private:
    void armNext();

    Clock &m_clock;
    QTimer m_timer;
};

} // namespace corvane
