#pragma once

// Helpers of the duty-log file tests: the day they log, entries at a given
// moment, a file's bytes and the lines of a day's file as they stand on
// disk.

#include "dutyentry.h"
#include "dutylogformat.h"

#include <QByteArrayList>
#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

namespace corvane::dutylogtest {

// The day the tests log, a Monday.
inline const QDate Day(2026, 12, 14);

// The moment `time` ("HH:mm:ss.zzz") of `date`, or of Day.
inline QDateTime at(const QDate &date, const QString &time)
{
    return QDateTime(date, QTime::fromString(time, QStringLiteral("HH:mm:ss.zzz")));
}

inline QDateTime at(const QString &time)
{
    return at(Day, time);
}

// The bytes of a file; empty when it cannot be read.
inline QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline DutyEntry play(const QDateTime &when, int field, const QString &file,
                      DutyOutcome outcome = DutyOutcome::Played)
{
    return {when, field, QStringLiteral("field %1").arg(field), file, outcome, {}};
}

// The raw lines of a file, without their line ends; `complete` tells
// whether the file ends with a line end (no cut line at its end).
inline QByteArrayList fileLines(const QString &path, bool *complete = nullptr)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (complete)
        *complete = bytes.isEmpty() || bytes.endsWith('\n');
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes.isEmpty() ? QByteArrayList() : bytes.split('\n');
}

// The file column of each line that parses; "<bad>" for one that does not.
inline QStringList filesOf(const QByteArrayList &lines)
{
    QStringList files;
    for (const QByteArray &line : lines) {
        const std::optional<dutylogformat::Line> parsed = dutylogformat::parseLine(line);
        files << (parsed ? parsed->file : QStringLiteral("<bad>"));
    }
    return files;
}

} // namespace corvane::dutylogtest
