#pragma once

#include <QString>

namespace corvane {

class Player;
class ScheduleTable;

// Runs the matcher once per new clock text against the table in memory and
// sends its commands to the player. When the clock jumped forward by a few
// seconds (a stalled event loop), the skipped seconds are matched first, in
// order, so no scheduled call is silently lost.
class ScheduleRunner
{
public:
    ScheduleRunner(const ScheduleTable &table, Player &player);

    // The clock label changed to `clockText`. A text equal to the last one
    // runs nothing. The table is read at each call, so edits made between
    // two seconds are in force at the next one.
    void clockChanged(const QString &clockText);

private:
    const ScheduleTable &m_table;
    Player &m_player;
    QString m_previous;
};

} // namespace corvane
