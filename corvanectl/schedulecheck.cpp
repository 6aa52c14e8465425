#include "schedulecheck.h"

#include "clocksync.h"
#include "clocktext.h"
#include "fieldstore.h"
#include "matcher.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "scheduletsv.h"
#include "weekdays.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

namespace corvane::ctl {

namespace {
QString dayPrefix(int weekday)
{
    return QStringLiteral("%1 (%2)").arg(weekdayCaption(weekday)).arg(weekday);
}

QString fieldName(int index)
{
    return QStringLiteral("field %1 %2").arg(index).arg(fieldRole(index));
}

void checkDay(const QString &dir, int weekday, QStringList &findings)
{
    using T = ScheduleTable;
    const ScheduleFiles files(dir);
    ScheduleTable table;
    QList<int> unreadable;
    loadDay(files, table, weekday, unreadable);
    const QString day = dayPrefix(weekday);

    for (int i : std::as_const(unreadable)) {
        findings << QStringLiteral("%1 %2: %3 cannot be read as a field file")
                        .arg(day, fieldName(i), QDir::toNativeSeparators(files.fieldPath(i, weekday)));
    }

    QMap<int, QList<int>> fieldsBySecond; // second of day -> time fields set to it
    for (int i = 0; i < T::TimeFieldCount; ++i) {
        const QString &text = table.field(i);
        if (text == T::placeholder())
            continue;
        const int second = secondOfDay(text);
        if (second < 0) {
            findings << QStringLiteral("%1 %2: \"%3\" is not a time hh:mm:ss (such as 06:30:00), so it never sounds")
                            .arg(day, fieldName(i), text);
            continue;
        }
        fieldsBySecond[second].append(i);
        if (i >= T::FirstMusicTime) {
            const int pathIndex = T::pathIndexForTime(i);
            const QString path = table.field(pathIndex);
            if (!QFileInfo(QDir(dir), path).isFile()) {
                findings << QStringLiteral("%1 %2 at %3: the file \"%4\" (field %5) does not exist")
                                .arg(day, fieldName(i), text, path)
                                .arg(pathIndex);
            }
        }
    }

    for (auto it = fieldsBySecond.cbegin(); it != fieldsBySecond.cend(); ++it) {
        if (it.value().size() < 2)
            continue;
        const QString time = clockTextOfSecond(it.key());
        QString heard;
        const QList<PlayerCommand> commands = matchSchedule(time, table);
        for (const PlayerCommand &c : commands) {
            if (c.kind == PlayerCommand::Open)
                heard = c.name;
        }
        QStringList names;
        for (int i : it.value())
            names << fieldRole(i);
        findings << QStringLiteral("%1 %2: %3 items are set for the same second (%4); only \"%5\" is heard")
                        .arg(day, time)
                        .arg(it.value().size())
                        .arg(names.join(QStringLiteral(", ")), heard);
    }
}
} // namespace

QStringList checkSchedule(const QString &dir, const QList<int> &weekdays)
{
    QStringList findings;
    QStringList bugleFiles;
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row)
        bugleFiles << ScheduleTable::bugleCallFile(row);
    bugleFiles << ScheduleTable::emergencyFile();
    for (const QString &name : std::as_const(bugleFiles)) {
        if (!QFileInfo(QDir(dir), name).isFile())
            findings << QStringLiteral("folder: the bugle-call file \"%1\" is missing from %2").arg(name, dir);
    }
    for (int weekday : weekdays)
        checkDay(dir, weekday, findings);
    return findings;
}

QStringList checkClockSync(const ClockSyncSource &source)
{
    const ClockSyncState state = source.read();
    switch (state.status) {
    case ClockSyncState::Synchronised:
        return {};
    case ClockSyncState::Unsynchronised:
        return {QStringLiteral("clock: the system clock is not synchronised by a time service, so calls sound "
                               "by a clock that may be wrong; turn on time synchronisation (systemd-timesyncd, "
                               "chrony or ntp)")};
    case ClockSyncState::Unknown:
        break;
    }
    return {QStringLiteral("clock: cannot tell whether the system clock is synchronised (%1)").arg(state.detail)};
}

} // namespace corvane::ctl
