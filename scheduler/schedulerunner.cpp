#include "schedulerunner.h"

#include "clock.h"
#include "clocktext.h"
#include "matcher.h"
#include "playjournal.h"
#include "player.h"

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
    prepareAhead(texts.last());
}

void ScheduleRunner::prepareAhead(const QString &clockText)
{
    const int now = secondOfDay(clockText);
    if (now < 0)
        return;
    // The nearest coming second that opens anything, and of its commands
    // the last open, which is what will be heard.
    for (int ahead = 1; ahead <= PrepareAheadSeconds; ++ahead) {
        const QList<PlayerCommand> commands = matchSchedule(clockTextOfSecond(now + ahead), m_table);
        for (auto it = commands.crbegin(); it != commands.crend(); ++it) {
            if (it->kind == PlayerCommand::Open) {
                m_player.prepare(it->name);
                return;
            }
        }
    }
}

} // namespace corvane
