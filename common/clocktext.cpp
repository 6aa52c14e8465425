/*
 * Formats and parses the fixed eight-character clock text and reasons about seconds of the day
 * across midnight. secondOfDay is the one validator; isClockText, clockTextsToMatch,
 * dateOfClockText and clockTextOfField all rest on it. clockTextOfSecond wraps any integer into
 * one day before formatting. All functions are pure and share no state.
 */
#include "clocktext.h"

namespace corvane {

namespace {
constexpr int SecondsPerDay = 24 * 60 * 60;
constexpr int MaxCatchUpSeconds = 60;

int twoDigits(QChar high, QChar low)
{
    // QChar::isDigit also accepts non-ASCII decimal digits such as fullwidth ones, so the upper
    // bound keeps only ASCII 0 to 9.
    if (!high.isDigit() || !low.isDigit() || high.unicode() > '9' || low.unicode() > '9')
        return -1;
    return (high.unicode() - '0') * 10 + (low.unicode() - '0');
}
} // namespace

QString clockText(const QTime &time)
{
    return time.toString(QStringLiteral("HH:mm:ss"));
}

int secondOfDay(const QString &text)
{
    if (text.size() != 8 || text[2] != u':' || text[5] != u':')
        return -1;
    const int h = twoDigits(text[0], text[1]);
    const int m = twoDigits(text[3], text[4]);
    const int s = twoDigits(text[6], text[7]);
    if (h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
        return -1;
    return h * 3600 + m * 60 + s;
}

bool isClockText(const QString &text)
{
    return secondOfDay(text) >= 0;
}

QString clockTextOfSecond(int second)
{
    // C++ % keeps the dividend's sign: -1 gives -1, then 86399, which is "23:59:59".
    second %= SecondsPerDay;
    if (second < 0)
        second += SecondsPerDay;
    return clockText(QTime(0, 0).addSecs(second));
}

int weekdayNumber(const QDate &date)
{
    // Qt counts Monday = 1 ... Sunday = 7; the system counts from Sunday.
    return date.dayOfWeek() % 7 + 1;
}

QStringList clockTextsToMatch(const QString &lastMatched, const QString &current)
{
    const int from = secondOfDay(lastMatched);
    const int to = secondOfDay(current);
    if (from < 0 || to < 0)
        return {current};
    // The step from the last matched second, taken the short way round the
    // day: -43200 .. 43199 seconds.
    const int step = ((to - from) % SecondsPerDay + SecondsPerDay + SecondsPerDay / 2) % SecondsPerDay
                     - SecondsPerDay / 2;
    // Example: 23:59:59 (86399) to 00:00:01 (1) gives a step of 2, so the loop adds 00:00:00 and
    // then current. A step of 0 (the same second again) or below returns an empty list.
    if (step > MaxCatchUpSeconds || step < -MaxCatchUpSeconds)
        return {current};
    if (step <= 0)
        return {};
    QStringList texts;
    // Holds exactly the step - 1 skipped seconds plus current.
    texts.reserve(step);
    for (int s = 1; s < step; ++s)
        texts << clockTextOfSecond(from + s);
    texts << current;
    return texts;
}

QDate dateOfClockText(const QDateTime &now, const QString &text)
{
    const int second = secondOfDay(text);
    if (second < 0)
        return now.date();
    // Whole seconds; for text 23:59:59 seen at 00:00:01, 86399 - 1 exceeds 43200, so the text is
    // dated the day before.
    const int nowSecond = now.time().msecsSinceStartOfDay() / 1000;
    if (second - nowSecond > SecondsPerDay / 2)
        return now.date().addDays(-1);
    if (nowSecond - second > SecondsPerDay / 2)
        return now.date().addDays(1);
    return now.date();
}

QString clockTextOfField(const QString &field)
{
    constexpr qsizetype Length = 8;
    if (field.size() < Length)
        return {};
    const QString time = field.first(Length);
    if (!isClockText(time))
        return {};
    // The time must be the first eight characters, so leading spaces are refused.
    for (qsizetype i = Length; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u' ' && c != u'\r' && c != u'\n' && c != QChar(0x3000))
            return {};
    }
    return time;
}

QString unsetTimeText()
{
    return QStringLiteral("未设定");
}

bool isUsableTimeText(const QString &text)
{
    // The unset text must match exactly, with no trimming.
    return text == unsetTimeText() || !clockTextOfField(text).isEmpty();
}

} // namespace corvane
