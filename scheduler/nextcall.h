#pragma once

#include "scheduletable.h"

#include <QString>

#include <optional>

namespace corvane {

// The call or item that sounds next today.
struct NextCall
{
    QString time;    // "06:30:00"
    int field = -1;  // the time field heard at that second
    QString caption; // "起床号", "音乐一", "新闻五"

    bool operator==(const NextCall &other) const = default;
};

// The first second after `clockText`, today, at which the table sounds a
// call or item, and what is heard then (the last of the matcher's
// firingFields at that second); nullopt when nothing is left today. A field
// counts as the matcher reads it: hh:mm:ss, perhaps followed by spaces and
// line breaks. A `clockText` that is no clock text counts from the start of
// the day.
std::optional<NextCall> nextCall(const ScheduleTable &table, const QString &clockText);

} // namespace corvane
