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

void ScheduleRunner::setSoundMoment(SoundMoment moment)
{
    m_soundMoment = std::move(moment);
}

void ScheduleRunner::clockChanged(const QString &clockText)
{
    // Empty when this second was matched already: the same text again, or
    // the clock set back a little. It must not play twice.
    const QStringList texts = clockTextsToMatch(m_lastMatched, clockText);
    if (texts.isEmpty())
        return;
    m_lastMatched = texts.last();
    QList<int> firing;
    for (const QString &text : texts) {
        if (m_beforeEachSecond)
            m_beforeEachSecond(text);
        // Read after the hook: the table may have changed for this second.
        firing = firingSeconds(m_table);
        if (!firing.contains(secondOfDay(text)))
            continue;
        const QList<PlayerCommand> commands = matchSchedule(text, m_table);
        if (commands.isEmpty())
            continue;
        const auto soundAt = m_soundMoment ? m_soundMoment(text) : std::chrono::steady_clock::time_point();
        if (!m_journal) {
            issue(commands, m_player, {}, soundAt);
            continue;
        }
        // Reported before the open goes out, so a word the player gives at
        // once (no such file) finds its play waiting.
        issue(
            commands, m_player,
            [this](const PlayerCommand &open) {
                m_journal->opened(m_clock->now(), open.field, ScheduleTable::fieldRole(open.field), open.name);
            },
            soundAt);
    }
    prepareAhead(texts.last(), firing);
}

void ScheduleRunner::prepareAhead(const QString &clockText, const QList<int> &firing)
{
    const int now = secondOfDay(clockText);
    if (now < 0)
        return;
    // The nearest coming second that opens anything, and of its commands
    // the last open, which is what will be heard.
    for (int ahead = 1; ahead <= PrepareAheadSeconds; ++ahead) {
        if (!firing.contains((now + ahead) % (24 * 3600)))
            continue;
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
