#include "matcher.h"

#include "clocktext.h"
#include "player.h"

namespace corvane {

QList<PlayerCommand> matchSchedule(const QString &time, const ScheduleTable &table)
{
    QList<PlayerCommand> commands;
    // Only a real clock text can match. Without this an empty text would
    // fire every field the operator cleared, and the placeholder every
    // field never set.
    if (!isClockText(time))
        return commands;
    for (int column = 0; column < ScheduleTable::TimesPerCall; ++column) {
        for (int row = 0; row < ScheduleTable::BugleCallCount; ++row) {
            if (clockTextOfField(table.field(ScheduleTable::bugleTimeIndex(row, column))) == time) {
                commands << PlayerCommand::stop()
                         << PlayerCommand::open(ScheduleTable::bugleCallFile(row));
                break;
            }
        }
    }
    for (int j = ScheduleTable::FirstMusicTime; j < ScheduleTable::TimeFieldCount; ++j) {
        if (clockTextOfField(table.field(j)) == time) {
            commands << PlayerCommand::stop()
                     << PlayerCommand::open(table.field(ScheduleTable::pathIndexForTime(j)));
            break;
        }
    }
    return commands;
}

void issue(const QList<PlayerCommand> &commands, Player &player)
{
    for (const PlayerCommand &command : commands) {
        if (command.kind == PlayerCommand::Stop)
            player.stop();
        else
            player.open(command.name);
    }
}

} // namespace corvane
