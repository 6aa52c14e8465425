/*
 * Turns an administrator's weekday text into 1..7 (Sunday = 1) and turns a number back into its
 * Chinese caption. Both directions use one seven-entry table indexed by weekday minus one. Parsing
 * tries a lone digit first, then "today", then each day's English abbreviations, Chinese aliases
 * and caption in turn.
 */
#include "weekdays.h"

#include "clocktext.h"

#include <QDate>
#include <QStringList>

namespace corvane::ctl {

namespace {
struct WeekdayNames
{
    const char *abbreviations; // blank-separated, lower case
    const char16_t *caption;
    const char16_t *chineseAliases; // blank-separated
};

// Index 0 is Sunday (weekday 1).
const WeekdayNames Names[7] = {
    {"sun sunday", u"星期日", u"星期天 周日 周天"},
    {"mon monday", u"星期一", u"周一"},
    {"tue tues tuesday", u"星期二", u"周二"},
    {"wed wednesday", u"星期三", u"周三"},
    {"thu thur thurs thursday", u"星期四", u"周四"},
    {"fri friday", u"星期五", u"周五"},
    {"sat saturday", u"星期六", u"周六"},
};
} // namespace

int parseWeekday(const QString &text)
{
    // Trimming and lower-casing happen first, so " Mon " and "MONDAY" both match; lower-casing
    // leaves the Chinese names as they are.
    const QString t = text.trimmed().toLower();
    // Only a single digit 1..7 is taken here; "0", "8" or "12" fall through to the name lookup and
    // end as 0.
    if (t.size() == 1 && t[0] >= u'1' && t[0] <= u'7')
        return t[0].unicode() - '0';
    if (t == QLatin1String("today"))
        return weekdayNumber(QDate::currentDate());
    for (int i = 0; i < 7; ++i) {
        // Lists are split afresh on each pass and matched whole, so a partial name such as "mond"
        // finds nothing.
        const QStringList english = QString::fromLatin1(Names[i].abbreviations).split(u' ');
        const QStringList chinese = QString::fromUtf16(Names[i].chineseAliases).split(u' ');
        if (english.contains(t) || chinese.contains(t) || t == QString::fromUtf16(Names[i].caption))
            return i + 1;
    }
    return 0;
}

QString weekdayCaption(int weekday)
{
    // An out-of-range weekday, including the 0 that parseWeekday returns for unknown text, gives
    // an empty caption.
    if (weekday < 1 || weekday > 7)
        return {};
    return QString::fromUtf16(Names[weekday - 1].caption);
}

} // namespace corvane::ctl
