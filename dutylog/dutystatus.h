#pragma once

#include "clocksync.h"
#include "dutyentry.h"
#include "nextcall.h"

#include <QList>
#include <QString>

#include <optional>

namespace corvane {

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
