#include "clocktext.h"

namespace corvane {

namespace {
constexpr int SecondsPerDay = 24 * 60 * 60;
constexpr int MaxCatchUpSeconds = 60;

int twoDigits(QChar high, QChar low)
{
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

QStringList clockTextsToMatch(const QString &previous, const QString &current)
{
    const int from = secondOfDay(previous);
    const int to = secondOfDay(current);
    if (from < 0 || to < 0)
        return {current};
    const int gap = ((to - from) % SecondsPerDay + SecondsPerDay) % SecondsPerDay;
    if (gap < 2 || gap > MaxCatchUpSeconds)
        return {current};
    QStringList texts;
    texts.reserve(gap);
    for (int s = 1; s < gap; ++s)
        texts << clockTextOfSecond(from + s);
    texts << current;
    return texts;
}

} // namespace corvane
