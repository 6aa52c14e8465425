#include "schedulecheck.h"

#include "clocksync.h"
#include "clocktext.h"
#include "fieldstore.h"
#include "matcher.h"
#include "mediapath.h"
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

// A field's text in quotes, with line breaks, tabs and other control
// characters written as escapes (\r, \n, \t, \xHH), so a finding stays
// on its line.
QString quoted(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'"';
}

// What follows the time in a field that sounds although it is not exactly
// hh:mm:ss (see clockTextOfField).
QString trailingDescription(const QString &text)
{
    if (text.contains(u'\r') || text.contains(u'\n'))
        return QStringLiteral("ends with a line break");
    return QStringLiteral("ends with a blank");
}

void checkDay(const QString &dir, int weekday, MediaCheck &media, QStringList &findings)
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
        const QString time = clockTextOfField(text);
        const int second = secondOfDay(time);
        if (second < 0) {
            findings << QStringLiteral("%1 %2: %3 is not a time hh:mm:ss (such as 06:30:00), so it never sounds")
                            .arg(day, fieldName(i), quoted(text));
            continue;
        }
        if (time != text) {
            findings << QStringLiteral("%1 %2: \"%3\" %4; it sounds at %3")
                            .arg(day, fieldName(i), time, trailingDescription(text));
        }
        fieldsBySecond[second].append(i);
        if (i >= T::FirstMusicTime) {
            const int pathIndex = T::pathIndexForTime(i);
            findings << media.checkItem(QStringLiteral("%1 %2 at %3").arg(day, fieldName(i), time),
                                        table.field(pathIndex), pathIndex);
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

// A password file that is there but cannot be used keeps manual mode
// locked, which the duty room only finds out when it needs it.
void checkPasswordFile(const QString &dir, QStringList &findings)
{
    const ScheduleFiles files(dir);
    const StoredPassword stored = files.readPassword();
    if (stored.status != StoredPassword::Unusable)
        return;
    findings << QStringLiteral("password: %1 cannot be used (%2), so manual mode stays locked; "
                               "set the password again with corvanectl password, or delete the "
                               "file to have none")
                    .arg(QDir::toNativeSeparators(files.passwordPath()), stored.reason);
}
} // namespace

QStringList checkSchedule(const QString &dir, const QList<int> &weekdays, const QStringList &soundfontFolders)
{
    QStringList findings;
    QStringList bugleFiles;
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row)
        bugleFiles << ScheduleTable::bugleCallFile(row);
    bugleFiles << ScheduleTable::emergencyFile();
    for (const QString &name : std::as_const(bugleFiles)) {
        // Found as the player finds it: "起床号.MP3" copied from Windows counts.
        const MediaLocation found = resolveMediaPath(name, QDir(dir).absolutePath());
        if (!found.exists || !QFileInfo(found.location).isFile())
            findings << QStringLiteral("folder: the bugle-call file \"%1\" is missing from %2").arg(name, dir);
    }
    checkPasswordFile(dir, findings);
    MediaCheck media(dir, soundfontFolders);
    for (int weekday : weekdays)
        checkDay(dir, weekday, media, findings);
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
