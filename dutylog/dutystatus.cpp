/*
 * Builds the short status texts the window shows: the next call, the last play's outcome, and a
 * warning when the system clock is not synchronised. Each takes plain values and returns text, and
 * an empty string means there is nothing to show.
 */
#include "dutystatus.h"

#include "clocktext.h"

namespace corvane {

QString nextCallText(const std::optional<NextCall> &next)
{
    if (!next)
        return QStringLiteral("今天已无放号");
    return QStringLiteral("下一个 %1 %2").arg(next->time, next->caption);
}

QString outcomeText(DutyOutcome outcome)
{
    switch (outcome) {
    case DutyOutcome::Played:
        return QStringLiteral("已放");
    case DutyOutcome::Missing:
        return QStringLiteral("文件缺失");
    case DutyOutcome::Failed:
        return QStringLiteral("播放失败");
    case DutyOutcome::Stopped:
        return QStringLiteral("已停止");
    // Outcomes beyond these four fall back to the name they carry in the log file.
    default:
        return outcomeName(outcome);
    }
}

QString lastOutcomeText(const DutyEntry &play)
{
    // A scheduled play is named by its call or item alone ("起床号", not
    // "起床号 时间1"); others by their whole role.
    const QString what = play.field == DutyEntry::NoField ? play.role : play.role.section(u' ', 0, 0);
    return QStringLiteral("上一个 %1 %2 %3")
        .arg(clockText(play.when.toLocalTime().time()), what, outcomeText(play.outcome));
}

QString clockSyncText(const ClockSyncState &state)
{
    return state.status == ClockSyncState::Unsynchronised ? QStringLiteral("时钟未同步") : QString();
}

QString clockSyncToolTip(const ClockSyncState &state)
{
    if (state.status != ClockSyncState::Unsynchronised)
        return {};
    // Whole seconds by integer division: a bound of 2,500,000 µs shows as 2. A negative bound
    // means unknown and adds nothing.
    const QString bound = state.maxErrorUs >= 0
                              ? QStringLiteral("（误差可达 %1 秒）").arg(state.maxErrorUs / 1'000'000)
                              : QString();
    return QStringLiteral("系统时钟没有由时间服务同步%1，号按这个时钟放。"
                          "请开启 systemd-timesyncd、chrony 或 ntp。")
        .arg(bound);
}

} // namespace corvane
