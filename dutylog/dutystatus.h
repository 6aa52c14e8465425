#pragma once

#include "clocksync.h"
#include "dutyentry.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

class ScheduleTable;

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

// "下一个 06:30:00 起床号", or "今天已无放号" when nothing is left today.
QString nextCallText(const std::optional<NextCall> &next);

// The last play as one short line: "上一个 06:30:00 起床号 已放"; manual plays
// keep their role ("上一个 10:15:22 手动 音乐一 文件缺失").
QString lastOutcomeText(const DutyEntry &play);
// The outcome of a play in words: 已放, 文件缺失, 播放失败, 已停止.
QString outcomeText(DutyOutcome outcome);

// "时钟未同步" when the clock is known to be unsynchronised; empty when it
// is synchronised or its state cannot be read (no false alarm).
QString clockSyncText(const ClockSyncState &state);
// What the warning's tooltip explains: how far off the clock may be and
// what to do; empty when there is no warning.
QString clockSyncToolTip(const ClockSyncState &state);

} // namespace corvane
