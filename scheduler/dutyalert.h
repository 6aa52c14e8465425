#pragma once

#include "dutyentry.h"

#include <QDateTime>
#include <QString>

namespace corvane {

// Something the operator must see, kept until acknowledged: a call or item
// that did not sound, or a warning about what is still to come today.
struct DutyAlert
{
    enum class Kind {
        // A call or item did not sound: its file was missing, it failed,
        // or the clock jumped over its second.
        NotSounded,
        // A finding about a call still to come (a file missing, say).
        Warning,
    };

    Kind kind = Kind::NotSounded;
    // When the alert was raised, on the engine's clock.
    QDateTime raised;
    // One line in Chinese: "08:00:00 开饭号 文件缺失".
    QString text;
};

// Why a play did not sound, in words: 文件缺失, 播放失败, 时钟跳过，未放;
// empty for an outcome that is no failure (played, stopped by hand ...).
QString notSoundedReason(DutyOutcome outcome);

// A play the duty log recorded as not sounded, as an alert's line: its
// second, its call or item ("开饭号", or "手动 音乐一" for a play by hand)
// and why. `second` is the second it was to sound, "08:00:00".
QString notSoundedText(const QString &second, const DutyEntry &play);

// What a play is called where a line names it: a scheduled play by its
// call or item alone ("起床号", not "起床号 时间1"), others by their whole
// role ("手动 音乐一").
QString playName(const DutyEntry &play);

} // namespace corvane
