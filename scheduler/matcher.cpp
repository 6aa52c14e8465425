/*
 * Turns a table's time fields into what the player does at one second. firingFields finds the
 * fields whose time equals the clock text. matchSchedule pairs each with a stop and an open of its
 * file. issue then sends those commands to the player in list order, all opens aimed at one
 * moment.
 */
#include "matcher.h"

#include "clocktext.h"
#include "player.h"

namespace corvane {

QList<int> firingFields(const ScheduleTable &table, const QString &time)
{
    QList<int> fields;
    // Only a real clock text can match. Without this an empty text would
    // fire every field the operator cleared, and the placeholder every
    // field never set.
    if (!isClockText(time))
        return fields;
    // In each column of bugle times only the first row whose time matches fires; two calls set to
    // the same second in one column yield only the upper one.
    for (int column = 0; column < ScheduleTable::TimesPerCall; ++column) {
        for (int row = 0; row < ScheduleTable::BugleCallCount; ++row) {
            const int index = ScheduleTable::bugleTimeIndex(row, column);
            if (clockTextOfField(table.field(index)) == time) {
                fields << index;
                break;
            }
        }
    }
    // Of the music times, likewise only the first match fires.
    for (int j = ScheduleTable::FirstMusicTime; j < ScheduleTable::TimeFieldCount; ++j) {
        if (clockTextOfField(table.field(j)) == time) {
            fields << j;
            break;
        }
    }
    return fields;
}

QList<int> firingSeconds(const ScheduleTable &table)
{
    QList<int> seconds;
    for (int i = 0; i < ScheduleTable::TimeFieldCount; ++i) {
        const QString &field = table.field(i);
        // The placeholder and an emptied field are too short to hold a time.
        if (field.size() < 8)
            continue;
        const int second = secondOfDay(clockTextOfField(field));
        // Each second is listed once, however many fields name it, in order of first appearance.
        if (second >= 0 && !seconds.contains(second))
            seconds << second;
    }
    return seconds;
}

QString fileOfTimeField(const ScheduleTable &table, int timeField)
{
    // A bugle time maps to its call's fixed file, a music time to its paired path field; any other
    // index gives an empty name.
    if (timeField >= 0 && timeField < ScheduleTable::FirstMusicTime)
        return ScheduleTable::bugleCallFile(timeField / ScheduleTable::TimesPerCall);
    if (timeField >= ScheduleTable::FirstMusicTime && timeField < ScheduleTable::TimeFieldCount)
        return table.field(ScheduleTable::pathIndexForTime(timeField));
    return {};
}

QList<PlayerCommand> matchSchedule(const QString &time, const ScheduleTable &table)
{
    QList<PlayerCommand> commands;
    for (const int field : firingFields(table, time))
        commands << PlayerCommand::stop() << PlayerCommand::open(fileOfTimeField(table, field), field);
    return commands;
}

void issue(const QList<PlayerCommand> &commands, Player &player,
           const std::function<void(const PlayerCommand &)> &opening,
           std::chrono::steady_clock::time_point soundAt)
{
    for (const PlayerCommand &command : commands) {
        if (command.kind == PlayerCommand::Stop) {
            player.stop();
        } else {
            // The callback runs before each open, so it sees the command before the player gets
            // it.
            if (opening)
                opening(command);
            player.openAt(command.name, soundAt);
        }
    }
}

} // namespace corvane
