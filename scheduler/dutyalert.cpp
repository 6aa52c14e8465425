/*
 * Turns a duty-log play that did not sound into one alert line: its due second, its shortened name
 * and the reason for its outcome.
 */
#include "dutyalert.h"

namespace corvane {

QString notSoundedReason(DutyOutcome outcome)
{
    switch (outcome) {
    case DutyOutcome::Missing:
        return QStringLiteral("文件缺失");
    case DutyOutcome::Failed:
        return QStringLiteral("播放失败");
    case DutyOutcome::Skipped:
        return QStringLiteral("时钟跳过，未放");
    // Any other outcome gives an empty string, which playLogged takes as no failure.
    default:
        return {};
    }
}

QString playName(const DutyEntry &play)
{
    // A scheduled play keeps its role up to the first space, while a play with no field keeps the
    // whole role.
    return play.field == DutyEntry::NoField ? play.role : play.role.section(u' ', 0, 0);
}

QString notSoundedText(const QString &second, const DutyEntry &play)
{
    return QStringLiteral("%1 %2 %3").arg(second, playName(play), notSoundedReason(play.outcome));
}

} // namespace corvane
