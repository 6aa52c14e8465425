#include "schedulerunner.h"

#include "clock.h"
#include "clocktext.h"
#include "matcher.h"
#include "playjournal.h"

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

void ScheduleRunner::reportTo(PlayJournal &journal, const Clock &clock)
{
    m_journal = &journal;
    m_clock = &clock;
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
        const QList<PlayerCommand> commands = matchSchedule(text, m_table);
        if (!m_journal) {
            issue(commands, m_player);
            continue;
        }
        // Reported before the open goes out, so a word the player gives at
        // once (no such file) finds its play waiting.
        issue(commands, m_player, [this](const PlayerCommand &open) {
            m_journal->opened(m_clock->now(), open.field, ScheduleTable::fieldRole(open.field), open.name);
        });
    }
}

} // namespace corvane
