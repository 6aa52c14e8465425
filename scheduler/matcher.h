#pragma once

#include "scheduletable.h"

#include <QList>
#include <QString>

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

    static PlayerCommand stop() { return {Stop, {}}; }
    static PlayerCommand open(const QString &file) { return {Open, file}; }
    bool operator==(const PlayerCommand &other) const = default;
};

// The stop/open commands that the clock text `time` calls for, in order.
// Phase 1 walks the bugle calls column by column (at most one call a
// column, the lowest row wins); phase 2 then plays the first music or news
// item whose time matches, and ends. A field matches when it is `time`,
// or `time` followed only by spaces and line breaks (clockTextOfField); a
// `time` that is not a clock text (empty, the placeholder) matches nothing.
QList<PlayerCommand> matchSchedule(const QString &time, const ScheduleTable &table);

// Sends the commands to the player in order.
void issue(const QList<PlayerCommand> &commands, Player &player);

} // namespace corvane
