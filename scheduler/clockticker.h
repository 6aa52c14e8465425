#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace corvane {

class Clock;

// Turns a clock into clock texts. Each tick reads the clock and emits the
// clock text; the windows set it on their clock label, and a change of that
// label runs the matcher. Ticks are precise and aligned to the half second
// of the wall clock, so a new second is seen within a few milliseconds of
// its start rather than up to half a second late.
class ClockTicker : public QObject
{
    Q_OBJECT
public:
    explicit ClockTicker(Clock &clock, QObject *parent = nullptr);

    // Starts ticking: one tick now, then one at every half-second boundary.
    void start();
    void stop();
    bool isActive() const;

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
