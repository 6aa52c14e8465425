#include "schedulerunner.h"

#include "clocktext.h"
#include "matcher.h"
#include "player.h"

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
    prepareAhead(clockText);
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
