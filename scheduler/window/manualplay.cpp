#include "manualplay.h"

#include "player.h"
#include "scheduletable.h"

namespace corvane {

QString manualPlayTarget(int labelNumber, const ScheduleTable &table)
{
    if (labelNumber >= 1 && labelNumber <= ScheduleTable::BugleCallCount)
        return ScheduleTable::bugleCallFile(labelNumber - 1);
    if (labelNumber >= 8 && labelNumber <= 12)
        return table.field(ScheduleTable::musicPathIndex(labelNumber - 7));
    if (labelNumber >= 13 && labelNumber <= 17)
        return table.field(ScheduleTable::newsPathIndex(labelNumber - 12));
    return {};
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

void playNow(Player &player, const QString &name)
{
    stopNow(player);
    try {
        player.open(name);
    } catch (...) {
    }
}

} // namespace corvane
