#include "schedulerunner.h"

#include "clocktext.h"
#include "matcher.h"

namespace corvane {

ScheduleRunner::ScheduleRunner(const ScheduleTable &table, Player &player)
    : m_table(table)
    , m_player(player)
{
}

void ScheduleRunner::clockChanged(const QString &clockText)
{
    // The same text again is no new second: it must not play twice.
    if (clockText == m_previous)
        return;
    const QStringList texts = clockTextsToMatch(m_previous, clockText);
    m_previous = clockText;
    for (const QString &text : texts)
        issue(matchSchedule(text, m_table), m_player);
}

} // namespace corvane
