#include "schedulerunner.h"

#include "clocktext.h"
#include "matcher.h"

namespace corvane {

ScheduleRunner::ScheduleRunner(const ScheduleTable &table, Player &player)
    : m_table(table)
    , m_player(player)
{
}

void ScheduleRunner::setBeforeEachSecond(SecondHook hook)
{
    m_beforeEachSecond = std::move(hook);
}

void ScheduleRunner::clockChanged(const QString &clockText)
{
    // Empty when this second was matched already: the same text again, or
    // the clock set back a little. It must not play twice.
    const QStringList texts = clockTextsToMatch(m_lastMatched, clockText);
    if (texts.isEmpty())
        return;
    m_lastMatched = texts.last();
    for (const QString &text : texts) {
        if (m_beforeEachSecond)
            m_beforeEachSecond(text);
        issue(matchSchedule(text, m_table), m_player);
    }
}

} // namespace corvane
