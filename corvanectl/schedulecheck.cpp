#include "schedulecheck.h"

#include "clocksync.h"
#include "clocktext.h"
#include "fieldfile.h"
#include "fieldstore.h"
#include "matcher.h"
#include "mediapath.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "scheduletsv.h"
#include "translation.h"
#include "weekdays.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <unistd.h>

namespace corvane::ctl {

namespace {

// One problem found: for a weekday (1..7), or for the folder as a whole (0).
struct Finding
{
    int weekday = 0;
    QString text;
};

QString fieldName(int index)
{
    return Tr::tr("field %1 %2").arg(index).arg(fieldRole(index));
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
        return Tr::tr("ends with a line break");
    return Tr::tr("ends with a blank");
}

void checkDay(const QString &dir, int weekday, MediaCheck &media, QList<Finding> &findings)
{
    using T = ScheduleTable;
    const ScheduleFiles files(dir);
    ScheduleTable table;
    QList<int> unreadable;
    loadDay(files, table, weekday, unreadable);
    auto found = [&](const QString &text) { findings.append({weekday, text}); };

    for (int i : std::as_const(unreadable)) {
        found(Tr::tr("%1: %2 cannot be read as a field file")
                  .arg(fieldName(i), QDir::toNativeSeparators(files.fieldPath(i, weekday))));
    }

    QMap<int, QList<int>> fieldsBySecond; // second of day -> time fields set to it
    for (int i = 0; i < T::TimeFieldCount; ++i) {
        const QString &text = table.field(i);
        if (text == T::placeholder())
            continue;
        const QString time = clockTextOfField(text);
        const int second = secondOfDay(time);
        if (second < 0) {
            found(Tr::tr("%1: %2 is not a time hh:mm:ss (such as 06:30:00), so it never sounds")
                      .arg(fieldName(i), quoted(text)));
            continue;
        }
        if (time != text)
            found(Tr::tr("%1: \"%2\" %3; it sounds at %2").arg(fieldName(i), time, trailingDescription(text)));
        fieldsBySecond[second].append(i);
        if (i >= T::FirstMusicTime) {
            const int pathIndex = T::pathIndexForTime(i);
            QStringList playlistFindings;
            const QStringList itemFindings = media.checkItem(Tr::tr("%1 at %2").arg(fieldName(i), time),
                                                             table.field(pathIndex), pathIndex, playlistFindings);
            for (const QString &f : itemFindings)
                found(f);
            for (const QString &f : std::as_const(playlistFindings))
                findings.append({0, f});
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
        found(Tr::tr("%1: %2 items are set for the same second (%3); only \"%4\" is heard")
                  .arg(time)
                  .arg(it.value().size())
                  .arg(names.join(QStringLiteral(", ")), heard));
    }
}

// A password file that is there but cannot be used keeps manual mode
// locked, which the duty room only finds out when it needs it.
void checkPasswordFile(const QString &dir, QList<Finding> &findings)
{
    const ScheduleFiles files(dir);
    const StoredPassword stored = files.readPassword();
    if (stored.status != StoredPassword::Unusable)
        return;
    findings.append({0, Tr::tr("password: %1 cannot be used (%2), so manual mode stays locked; "
                               "set the password again with corvanectl password, or delete the "
                               "file to have none")
                            .arg(QDir::toNativeSeparators(files.passwordPath()), stored.reason)});
}

// "星期一 (2)"; consecutive days as a span, "星期一-星期五 (2-6)"; all seven
// "every day".
QString weekdaysLabel(QList<int> days)
{
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.size() == 7)
        return Tr::tr("every day");
    QStringList names;
    QStringList numbers;
    for (qsizetype k = 0; k < days.size();) {
        qsizetype end = k;
        while (end + 1 < days.size() && days[end + 1] == days[end] + 1)
            ++end;
        if (end - k >= 2) {
            names << weekdayCaption(days[k]) + u'-' + weekdayCaption(days[end]);
            numbers << QStringLiteral("%1-%2").arg(days[k]).arg(days[end]);
        } else {
            for (qsizetype j = k; j <= end; ++j) {
                names << weekdayCaption(days[j]);
                numbers << QString::number(days[j]);
            }
        }
        k = end + 1;
    }
    return QStringLiteral("%1 (%2)").arg(names.join(QStringLiteral(", ")), numbers.join(QStringLiteral(", ")));
}

// One line a problem: a finding repeated on several weekdays becomes one
// line that names them, in the place of its first appearance.
QStringList groupedByWeekday(const QList<Finding> &findings)
{
    QStringList order;
    QMap<QString, QList<int>> daysOf;
    for (const Finding &f : findings) {
        if (!daysOf.contains(f.text))
            order << f.text;
        if (f.weekday > 0)
            daysOf[f.text].append(f.weekday);
        else
            daysOf[f.text];
    }
    QStringList lines;
    for (const QString &text : std::as_const(order)) {
        const QList<int> days = daysOf.value(text);
        lines << (days.isEmpty() ? text : weekdaysLabel(days) + u' ' + text);
    }
    return lines;
}

// True for a path only Windows understands: a drive letter (D:\录音, d:/x,
// D:) or a network path (\\server\share).
bool isWindowsPath(const QString &text)
{
    const QString t = text.trimmed();
    if (t.size() >= 2 && t[0].isLetter() && t[0].unicode() < 0x80 && t[1] == u':')
        return true;
    return t.startsWith(QLatin1String("\\\\"));
}

// path.dat names the recording folder of the recorder windows. The one an
// old PC left names a Windows folder, which does not exist here: the
// recordings would fail, or land in a folder named so beside the schedule.
void checkRecordingFolder(const QString &dir, QList<Finding> &findings)
{
    const QString pathFile = QDir(dir).filePath(QStringLiteral("path.dat"));
    const FieldFile::LoadResult loaded = FieldFile::examine(pathFile);
    if (loaded.status == FieldFile::LoadResult::Missing)
        return;
    const QString where = Tr::tr("type a folder of this PC (such as %1) in the path field of the recorder "
                                 "window (录音 in corvane, or quenlix) and press 确定")
                              .arg(QDir(dir).filePath(QStringLiteral("录音")));
    if (loaded.status == FieldFile::LoadResult::Unreadable) {
        findings.append({0, Tr::tr("recording folder: %1 cannot be read (%2); %3")
                                .arg(QDir::toNativeSeparators(pathFile), loaded.reason, where)});
        return;
    }
    const QString folder = loaded.text;
    if (folder.trimmed().isEmpty()) {
        findings.append({0, Tr::tr("recording folder: %1 names no folder, so nothing can be recorded; %2")
                                .arg(QDir::toNativeSeparators(pathFile), where)});
        return;
    }
    if (isWindowsPath(folder)) {
        findings.append({0, Tr::tr("recording folder: %1 names %2, a folder of the old Windows PC, which this "
                                   "PC does not have; %3")
                                .arg(QDir::toNativeSeparators(pathFile), quoted(folder), where)});
        return;
    }
    // A relative folder counts from the folder the programs run in.
    const QString absolute = QDir(dir).absoluteFilePath(folder);
    const QFileInfo info(absolute);
    if (!info.exists()) {
        findings.append({0, Tr::tr("recording folder: %1 names %2, which does not exist; create it, or %3")
                                .arg(QDir::toNativeSeparators(pathFile), quoted(folder), where)});
    } else if (!info.isDir()) {
        findings.append({0, Tr::tr("recording folder: %1 names %2, which is not a folder; %3")
                                .arg(QDir::toNativeSeparators(pathFile), quoted(folder), where)});
    } else if (::access(QFile::encodeName(absolute).constData(), W_OK | X_OK) != 0) {
        findings.append({0, Tr::tr("recording folder: %1 names %2, which this user cannot write; %3")
                                .arg(QDir::toNativeSeparators(pathFile), quoted(folder), where)});
    }
}

} // namespace

QStringList checkSchedule(const QString &dir, const QList<int> &weekdays, const QStringList &soundfontFolders)
{
    QList<Finding> findings;
    QStringList bugleFiles;
    for (int row = 0; row < ScheduleTable::BugleCallCount; ++row)
        bugleFiles << ScheduleTable::bugleCallFile(row);
    bugleFiles << ScheduleTable::emergencyFile();
    for (const QString &name : std::as_const(bugleFiles)) {
        // Found as the player finds it: "起床号.MP3" copied from Windows counts.
        const MediaLocation found = resolveMediaPath(name, QDir(dir).absolutePath());
        if (!found.exists || !QFileInfo(found.location).isFile())
            findings.append({0, Tr::tr("folder: the bugle-call file \"%1\" is missing from %2").arg(name, dir)});
    }
    checkPasswordFile(dir, findings);
    checkRecordingFolder(dir, findings);
    MediaCheck media(dir, soundfontFolders);
    for (int weekday : weekdays)
        checkDay(dir, weekday, media, findings);
    return groupedByWeekday(findings);
}

QStringList checkClockSync(const ClockSyncSource &source)
{
    const ClockSyncState state = source.read();
    switch (state.status) {
    case ClockSyncState::Synchronised:
        return {};
    case ClockSyncState::Unsynchronised:
        return {Tr::tr("clock: the system clock is not synchronised by a time service, so calls sound "
                       "by a clock that may be wrong; turn on time synchronisation (systemd-timesyncd, "
                       "chrony or ntp)")};
    case ClockSyncState::Unknown:
        break;
    }
    return {Tr::tr("clock: cannot tell whether the system clock is synchronised (%1)").arg(state.detail)};
}

} // namespace corvane::ctl
