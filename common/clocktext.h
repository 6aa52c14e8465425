#pragma once

#include <QDate>
#include <QDateTime>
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

// The clock texts a matcher must see when the shown clock moves to
// `current` and `lastMatched` is the latest second already matched. Normally
// that is `current` alone. When the event loop stalled and the clock moved
// forward by 2 to 60 seconds, every skipped second comes first, in order, so
// no scheduled second is lost. When the wall clock was set back by up to 60
// seconds (a time sync), the seconds up to `lastMatched` were matched
// already: nothing is due until the clock passes it again. A jump of more
// than a minute either way (suspend, a clock set by hand) yields `current`
// alone. Midnight is crossed forwards: 23:59:59 to 00:00:01 is a gap of two
// seconds, 00:00:05 to 23:59:50 a step back of fifteen. An empty or invalid
// `lastMatched` (the first tick) also yields `current` alone.
QStringList clockTextsToMatch(const QString &lastMatched, const QString &current);

// The date of the second `text` shows, seen at `now`: the date of `now`,
// or the day before when `text` lies more than half a day after `now`'s
// time (a second just before midnight matched just after it), or the day
// after in the opposite case. An invalid `text` is dated `now`.
QDate dateOfClockText(const QDateTime &now, const QString &text);

// A time field's clock text: the field itself when it is a clock text, or
// the clock text in front when only spaces (ASCII or ideographic) and line
// breaks follow it (an Enter typed after the time, a word processor's
// paragraph end). Empty for
// anything else: a time written another way never sounds.
QString clockTextOfField(const QString &field);

// The text of a time field left unset on purpose ("未设定").
QString unsetTimeText();

// True when a time field's text can ever match the clock (clockTextOfField
// finds a time in it) or is deliberately unset (unsetTimeText()). Anything
// else (the empty text, 6:30:00, 18:12, " 06:30:00") never matches: every
// window marks such a field with UnusableTimeBaseRgb.
bool isUsableTimeText(const QString &text);

// The base colour of a time field whose text is not usable: pink, as
// 0xAARRGGBB (a QRgb, for QColor::fromRgba).
inline constexpr unsigned int UnusableTimeBaseRgb = 0xffffc8c8u;

} // namespace corvane
