#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace corvane {

class Clock;

// Turns a clock into clock texts. Each tick reads the clock and emits the
// clock text. Ticks are precise and aligned to the second of the clock, one
// a second, so a new second is seen within a few milliseconds of its start
// and an idle program wakes once a second.
//
// With a lead, each second is ticked that long before it begins: the tick
// aims at the second's start minus the lead and names the second about to
// begin. The duty engine sends a second's commands so, the player's start
// delay ahead; the clock itself is not moved, and what is shown and logged
// stays the clock's own time.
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
    // the next tick: the next second's start, less `leadMs`, plus the
    // margin. Always at least the margin, at most a second plus the margin.
    static int msUntilNextTick(int msecOfSecond, int leadMs = 0);

    explicit ClockTicker(const Clock &clock, QObject *parent = nullptr);

    // How long before each second it is ticked (0..999 ms); none at first.
    void setLeadMs(int leadMs);
    int leadMs() const { return m_leadMs; }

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
    // The clock text of the second that begins within the lead from now
    // (the clock's own second without a lead).
    void tick(const QString &clockText);

private:
    void armNext();

    const Clock &m_clock;
    QTimer m_timer;
    int m_leadMs = 0;
};

} // namespace corvane
