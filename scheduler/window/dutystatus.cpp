/*
 * Turns the window's state into the short texts of the duty line and of the clock-sync warning.
 * The small builders (next call, last outcome, weekday name, saved table, live table, now playing)
 * fill a DutyLineState, which the caller assembles. dutyLine then picks the one text to show and
 * joins every text into the tooltip. The clock-sync pair says something only when the clock is
 * known to be unsynchronised.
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
    // Missing, Failed and Skipped take their words from notSoundedReason; any outcome not listed
    // here falls back to outcomeName.
    switch (outcome) {
    case DutyOutcome::Played:
        return QStringLiteral("已放");
    case DutyOutcome::Missing:
    case DutyOutcome::Failed:
    case DutyOutcome::Skipped:
        return notSoundedReason(outcome);
    case DutyOutcome::Stopped:
        return QStringLiteral("已停止");
    default:
        return outcomeName(outcome);
    }
}

QString lastOutcomeText(const DutyEntry &play)
{
    const QString what = playName(play);
    // The play's time is converted to local time before it becomes clock text.
    return QStringLiteral("上一个 %1 %2 %3")
        .arg(clockText(play.when.toLocalTime().time()), what, outcomeText(play.outcome));
}

QString weekdayName(int weekday)
{
    static const char16_t *const names[] = {u"星期日", u"星期一", u"星期二", u"星期三",
                                            u"星期四", u"星期五", u"星期六"};
    // Checked before indexing: 1 (Sunday) reads names[0], 7 reads names[6], and 0 or 8 yields the
    // empty text instead of reading outside the table.
    if (weekday < 1 || weekday > 7)
        return {};
    return QString::fromUtf16(names[weekday - 1]);
}

QString savedTableText(SavedTable table, int weekday)
{
    return table == SavedTable::Times ? QStringLiteral("已存储%1的时间表").arg(weekdayName(weekday))
                                      : QStringLiteral("已存储%1的音乐表").arg(weekdayName(weekday));
}

QString liveTableText(int weekday, const QString &reason)
{
    return QStringLiteral("正在按%1的表放号").arg(weekdayName(weekday)) + reason;
}

QString unsavedEditsText()
{
    return QStringLiteral("有未存储的修改");
}

namespace {

QString minutesAndSeconds(std::chrono::milliseconds length)
{
    // Whole seconds, truncated, and a negative length counts as zero: 83 500 ms gives 83 s, shown
    // as "01:23".
    const qint64 seconds = std::max<qint64>(0, length.count() / 1000);
    // From one hour on, the hours come first and are not padded: 3 725 s gives "1:02:05".
    if (seconds >= 3600)
        return QStringLiteral("%1:%2:%3")
            .arg(seconds / 3600)
            .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
            .arg(seconds % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1:%2").arg(seconds / 60, 2, 10, QChar(u'0')).arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace

QString nowPlayingText(const QString &name, const QString &file, std::chrono::milliseconds position,
                       std::chrono::milliseconds duration)
{
    QString text = QStringLiteral("正在放");
    if (!name.isEmpty())
        text += u' ' + name;
    text += u' ' + file + u' ' + minutesAndSeconds(position);
    // A duration of zero or less, still unknown, leaves off the " / total" part.
    if (duration.count() > 0)
        text += QStringLiteral(" / ") + minutesAndSeconds(duration);
    return text;
}

DutyLine dutyLine(const DutyLineState &state)
{
    // The tooltip lists every non-empty state in the same order that the shown line's priority
    // uses.
    QStringList all;
    if (!state.savedMessage.isEmpty())
        all << state.savedMessage;
    for (const DutyAlert &alert : state.alerts)
        all << alert.text;
    if (!state.liveTable.isEmpty())
        all << state.liveTable;
    if (state.unsavedEdits)
        all << unsavedEditsText();
    if (!state.nowPlaying.isEmpty())
        all << state.nowPlaying;
    if (!state.nextAndLast.isEmpty())
        all << state.nextAndLast;

    DutyLine line;
    line.toolTip = all.join(u'\n');
    // The first present state wins, and only an alert or a live table turns the line red. With a
    // save message and an alert both present, the line shows the save message, not red, and the
    // tooltip holds both.
    if (!state.savedMessage.isEmpty()) {
        line.text = state.savedMessage;
    } else if (!state.alerts.isEmpty()) {
        line.text = state.alerts.first().text;
        line.red = true;
    } else if (!state.liveTable.isEmpty()) {
        line.text = state.liveTable;
        line.red = true;
    } else if (state.unsavedEdits) {
        line.text = unsavedEditsText();
    } else if (!state.nowPlaying.isEmpty()) {
        line.text = state.nowPlaying;
    } else {
        line.text = state.nextAndLast;
    }
    return line;
}

QString clockSyncText(const ClockSyncState &state)
{
    return state.status == ClockSyncState::Unsynchronised ? QStringLiteral("时钟未同步") : QString();
}

QString clockSyncToolTip(const ClockSyncState &state)
{
    if (state.status != ClockSyncState::Unsynchronised)
        return {};
    // A negative maxErrorUs means the bound is unknown and none is shown; otherwise whole seconds,
    // truncated: 2 500 000 µs gives 2.
    const QString bound = state.maxErrorUs >= 0
                              ? QStringLiteral("（误差可达 %1 秒）").arg(state.maxErrorUs / 1'000'000)
                              : QString();
    return QStringLiteral("系统时钟没有由时间服务同步%1，号按这个时钟放。"
                          "请开启 systemd-timesyncd、chrony 或 ntp。")
        .arg(bound);
}

} // namespace corvane
