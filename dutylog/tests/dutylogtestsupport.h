#pragma once

// Helpers of the duty-log file tests: entries at a given moment and the
// lines of a day's file as they stand on disk.

#include "dutyentry.h"
#include "dutylogformat.h"

#include <QByteArrayList>
#include <QFile>

namespace corvane::dutylogtest {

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
