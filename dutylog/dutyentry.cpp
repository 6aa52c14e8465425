/*
 * Maps each DutyOutcome to its fixed English log name and back through one table, and builds the
 * role texts for events outside the schedule. Both lookups scan the table linearly, so a name
 * matches only exactly and case-sensitively.
 */
#include "dutyentry.h"

#include <array>

namespace corvane {

namespace {
struct OutcomeName
{
    DutyOutcome outcome;
    const char *name;
};

// Names must stay unique and unchanged: log files store them, and outcomeFromName returns the
// first match.
constexpr std::array<OutcomeName, 18> OutcomeNames = {{
    {DutyOutcome::Played, "played"},
    {DutyOutcome::Missing, "missing"},
    {DutyOutcome::Failed, "failed"},
    {DutyOutcome::Stopped, "stopped"},
    {DutyOutcome::Armed, "armed"},
    {DutyOutcome::Started, "started"},
    {DutyOutcome::Saved, "saved"},
    {DutyOutcome::Discarded, "discarded"},
    {DutyOutcome::Lost, "lost"},
    {DutyOutcome::Crashed, "crashed"},
    {DutyOutcome::Skipped, "skipped"},
    {DutyOutcome::Stepped, "stepped"},
    {DutyOutcome::Hung, "hung"},
    {DutyOutcome::Restarted, "restarted"},
    {DutyOutcome::Quit, "quit"},
    {DutyOutcome::Table, "table"},
    {DutyOutcome::Warning, "warning"},
    {DutyOutcome::Handover, "handover"},
}};
} // namespace

QString outcomeName(DutyOutcome outcome)
{
    for (const OutcomeName &n : OutcomeNames) {
        if (n.outcome == outcome)
            return QLatin1String(n.name);
    }
    // An outcome that is absent from the table gives an empty string.
    return {};
}

std::optional<DutyOutcome> outcomeFromName(QStringView name)
{
    for (const OutcomeName &n : OutcomeNames) {
        if (name == QLatin1String(n.name))
            return n.outcome;
    }
    // Unknown or differently cased names, such as "Played", give no outcome.
    return std::nullopt;
}

namespace dutyrole {

QString manual(const QString &caption)
{
    return QStringLiteral("手动 ") + caption;
}

QString emergency()
{
    return QStringLiteral("紧急集合号");
}

QString stop()
{
    return QStringLiteral("停号");
}

QString recorder(const QString &programme)
{
    // With no programme the text is the bare "录音"; otherwise a space separates it, as in "录音
    // 新闻联播".
    return programme.isEmpty() ? QStringLiteral("录音") : QStringLiteral("录音 ") + programme;
}

QString log()
{
    return QStringLiteral("日志");
}

QString quit()
{
    return QStringLiteral("退出");
}

QString clock()
{
    return QStringLiteral("时钟");
}

QString table()
{
    return QStringLiteral("时间表");
}

QString handover()
{
    return QStringLiteral("交接");
}

} // namespace dutyrole

} // namespace corvane
