#include "nextcall.h"

#include "clocktext.h"
#include "matcher.h"

namespace corvane {

std::optional<NextCall> nextCall(const ScheduleTable &table, const QString &clockText)
{
    const int now = secondOfDay(clockText); // -1 for no clock text: the whole day is ahead
    int next = -1;
    for (int i = 0; i < ScheduleTable::TimeFieldCount; ++i) {
        // Read as the matcher reads it: 6:30:00 never fires, "06:30:00"
        // followed by a line break does.
        const int second = secondOfDay(clockTextOfField(table.field(i)));
        if (second < 0)
            continue;
        if (second > now && (next < 0 || second < next))
            next = second;
    }
    if (next < 0)
        return std::nullopt;
    NextCall call;
    call.time = clockTextOfSecond(next);
    call.field = firingFields(table, call.time).constLast();
    call.caption = ScheduleTable::fieldRole(call.field).section(u' ', 0, 0);
    return call;
}

} // namespace corvane
