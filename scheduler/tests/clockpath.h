#pragma once

// corvane's clock path in tests over a virtual clock: the ticker, the clock
// label that passes on only changed texts, and the schedule runner; and
// what a RecordingPlayer stamped with that clock writes for a play.

#include "clock.h"
#include "clockticker.h"
#include "recordingplayer.h"
#include "schedulerunner.h"
#include "scheduletable.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>
#include <QTimeZone>

namespace corvane::test {

// The bugle calls' rows of the table.
enum Row {
    Reveille = 0,
    Drill = 1,
    EndOfDrill = 2,
    WorkCall = 3,
    Rest = 4,
    MessCall = 5,
    LightsOut = 6,
};

// `day` days after `dayZero`, at that time of day, in UTC: daylight-saving
// changes of the test machine stay out of the day.
inline QDateTime dayAndTime(const QDate &dayZero, int day, int h, int m, int s, int ms = 0)
{
    return QDateTime(dayZero.addDays(day), QTime(h, m, s, ms), QTimeZone::utc());
}

// What the player is told for one play at the clock text `clock`.
inline QStringList play(const QString &clock, const QString &file)
{
    return {clock + QStringLiteral(" stop"), clock + QStringLiteral(" open ") + file};
}

inline QStringList bugle(const QString &clock, int row)
{
    return play(clock, ScheduleTable::bugleCallFile(row));
}

// The clock label as the main window has it: setting the text it already
// holds changes nothing, so the runner hears each new clock text once.
inline void connectClockLabel(ClockTicker &ticker, ScheduleRunner &runner, QString &label)
{
    QObject::connect(&ticker, &ClockTicker::tick, &ticker, [&runner, &label](const QString &text) {
        if (text == label)
            return;
        label = text;
        runner.clockChanged(text);
    });
}

// Moves the clock on by `ms` and lets the ticker look at it.
inline void step(VirtualClock &clock, ClockTicker &ticker, qint64 ms)
{
    clock.advance(ms);
    ticker.tickNow();
}

// Ticks every `stepMs` (half a second unless told) until the clock reaches
// `end`.
inline void runUntil(VirtualClock &clock, ClockTicker &ticker, const QDateTime &end, int stepMs = 500)
{
    while (clock.now() < end)
        step(clock, ticker, stepMs);
}

} // namespace corvane::test
