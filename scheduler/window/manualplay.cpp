/*
 * Maps a manual-play label to the file it sounds and to its role in the duty log, and wraps the
 * player so no exception leaves a handler. playNow stops first, then runs the caller's `opening`
 * step, then opens the file.
 */
#include "manualplay.h"

#include "dutyentry.h"
#include "player.h"
#include "scheduletable.h"
#include "systemlayout.h"

namespace corvane {

QString manualPlayTarget(int labelNumber, const ScheduleTable &table)
{
    // Labels 1..BugleCallCount take a bugle-call file by zero-based index; 8..12 and 13..17 take
    // music and news path 1..5 from the table.
    if (labelNumber >= 1 && labelNumber <= ScheduleTable::BugleCallCount)
        return ScheduleTable::bugleCallFile(labelNumber - 1);
    if (labelNumber >= 8 && labelNumber <= 12)
        return table.field(ScheduleTable::musicPathIndex(labelNumber - 7));
    if (labelNumber >= 13 && labelNumber <= 17)
        return table.field(ScheduleTable::newsPathIndex(labelNumber - 12));
    return {};
}

QString manualPlayRole(int labelNumber)
{
    if (labelNumber < 1 || labelNumber > 17)
        return {};
    return dutyrole::manual(systemlayout::labelCaption(labelNumber));
}

QString manualPlayQuestion()
{
    return QStringLiteral("您确定要手动放这个号吗？");
}

void stopNow(Player &player)
{
    // The player contract says it never throws; a handler still must not
    // let anything escape into the event loop.
    try {
        player.stop();
    } catch (...) {
    }
}

void playNow(Player &player, const QString &name, const std::function<void()> &opening)
{
    stopNow(player);
    if (opening)
        opening();
    try {
        // A throw from open is swallowed; the stop before it has already left silence.
        player.open(name);
    } catch (...) {
    }
}

} // namespace corvane
