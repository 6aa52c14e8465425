#pragma once

#include "clocksync.h"
#include "dutyalert.h"
#include "dutyentry.h"
#include "nextcall.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

namespace corvane {

// "下一个 06:30:00 起床号", or "今天已无放号" when nothing is left today.
QString nextCallText(const std::optional<NextCall> &next);

// The last play as one short line: "上一个 06:30:00 起床号 已放"; manual plays
// keep their role ("上一个 10:15:22 手动 音乐一 文件缺失").
QString lastOutcomeText(const DutyEntry &play);
// The outcome of a play in words: 已放, 文件缺失, 播放失败, 已停止.
QString outcomeText(DutyOutcome outcome);

// "星期日" .. "星期六" for 1 (Sunday) .. 7 (Saturday); empty otherwise.
QString weekdayName(int weekday);

// After a save, which weekday's table it wrote: "已存储星期一的时间表",
// "已存储星期一的音乐表".
enum class SavedTable { Times, Music };
QString savedTableText(SavedTable table, int weekday);

// Which table plays when it is not today's: "正在按星期一的表放号", then
// `reason` when one is given (why that table: a date exception, say).
QString liveTableText(int weekday, const QString &reason = {});
// "有未存储的修改": the times in force are not the ones saved.
QString unsavedEditsText();
// "正在放 音乐一 军歌联唱.mp3 01:23 / 03:40"; without the duration while it
// is unknown (zero).
QString nowPlayingText(const QString &name, const QString &file, std::chrono::milliseconds position,
                       std::chrono::milliseconds duration);

// Everything the duty line may have to say at one moment. The line shows
// one state, the first of: the message of a save just made, an alert not
// acknowledged (the newest), a live table that is not today's, unsaved
// times in force, what plays now, and else the next call and the last
// outcome. Its tooltip holds every state's text.
struct DutyLineState
{
    QString savedMessage;     // empty unless a save was just made
    QList<DutyAlert> alerts;  // not acknowledged, newest first
    QString liveTable;        // liveTableText() when the live table is not today's
    bool unsavedEdits = false;
    QString nowPlaying;       // nowPlayingText() while something plays
    QString nextAndLast;      // the next call and the last outcome
};
struct DutyLine
{
    QString text;
    QString toolTip;
    bool red = false; // an alert, or a live table not today's
};
DutyLine dutyLine(const DutyLineState &state);

// "时钟未同步" when the clock is known to be unsynchronised; empty when it
// is synchronised or its state cannot be read (no false alarm).
QString clockSyncText(const ClockSyncState &state);
// What the warning's tooltip explains: how far off the clock may be and
// what to do; empty when there is no warning.
QString clockSyncToolTip(const ClockSyncState &state);

} // namespace corvane
