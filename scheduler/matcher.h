#pragma once

#include "scheduletable.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

namespace corvane {

class Player;

struct PlayerCommand
{
    enum Kind {
        Stop,
        Open,
    };
    Kind kind;
    QString name; // the file for Open, empty for Stop
    // The time field whose time fired an Open (0..44); -1 for a Stop and
    // for an open that no field fired.
    int field = -1;

    static PlayerCommand stop() { return {Stop, {}, -1}; }
    static PlayerCommand open(const QString &file, int field = -1) { return {Open, file, field}; }
    bool operator==(const PlayerCommand &other) const = default;
};

// The time fields (0..44) that fire when the clock shows `time`, in the
// order their sounds are opened; the last one is what is heard. Phase 1
// walks the bugle calls column by column (at most one call a column, the
// lowest row wins); phase 2 then adds the first music or news item whose
// time matches. A field matches when it is `time`, or `time` followed only
// by spaces and line breaks (clockTextOfField); a `time` that is not a clock
// text (empty, the placeholder) matches nothing.
QList<int> firingFields(const ScheduleTable &table, const QString &time);

// The seconds of the day (0..86399) at which some time field of the table
// fires, each once, in no particular order: every second not among them
// matches nothing. Cheaper than matching each second of a day.
QList<int> firingSeconds(const ScheduleTable &table);

// What a firing time field opens: the bugle call's bare file name, or the
// text of the music or news item's path field, used as it stands.
QString fileOfTimeField(const ScheduleTable &table, int timeField);

// The stop/open commands that the clock text `time` calls for, in order: a
// stop and an open for each of firingFields().
QList<PlayerCommand> matchSchedule(const QString &time, const ScheduleTable &table);

// Sends the commands to the player in order, each open to sound at
// `soundAt` (the default: as soon as the player can). `opening`, when given,
// is called with each Open just before it goes to the player (after its
// stop).
void issue(const QList<PlayerCommand> &commands, Player &player,
           const std::function<void(const PlayerCommand &)> &opening = {},
           std::chrono::steady_clock::time_point soundAt = {});

} // namespace corvane
