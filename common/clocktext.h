#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

namespace corvane {

// The time of day as the clock shows it: "hh:mm:ss", 24-hour, two digits
// each. Every time in the system is a text of this form, compared whole.
QString clockText(const QTime &time);

// True for exactly eight characters hh:mm:ss with 00-23, 00-59, 00-59.
bool isClockText(const QString &text);

// Seconds since midnight of a valid clock text, or -1.
int secondOfDay(const QString &text);

// The clock text of a second of the day (taken modulo one day).
QString clockTextOfSecond(int second);

// Weekday number of the system: 1 = Sunday, 2 = Monday, ..., 7 = Saturday.
int weekdayNumber(const QDate &date);

// The clock texts a matcher must see when the shown clock moves from
// `previous` to `current`. Normally that is `current` alone. When the event
// loop stalled and the clock moved forward by 2 to 60 seconds, every skipped
// second comes first, in order, so no scheduled second is lost. A move
// backwards or a jump of more than a minute (suspend, a clock set by hand)
// yields `current` alone. Midnight is crossed forwards: 23:59:59 to 00:00:01
// is a gap of two seconds. An empty or invalid `previous` (the first tick)
// also yields `current` alone.
QStringList clockTextsToMatch(const QString &previous, const QString &current);

} // namespace corvane
