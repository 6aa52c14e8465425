#pragma once

// For tests that run a program over a data folder with calls due a few
// seconds from now: whole seconds of the wall clock, and today's fields
// written where the program reads them.

#include "fieldfile.h"
#include "clocktext.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QTime>

namespace corvane::testsupport {

// The clock's next whole second, `seconds` on.
inline QDateTime wholeSecondsFromNow(int seconds)
{
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second())).addSecs(seconds);
}

// Writes field `index` of today's table into the folder's setup folder.
inline bool scheduleField(const QString &dir, int index, const QString &text)
{
    return QDir(dir).mkpath(QStringLiteral("setup"))
        && FieldFile::save(QStringLiteral("%1/setup/timer%2_%3.time")
                               .arg(dir)
                               .arg(index)
                               .arg(weekdayNumber(QDate::currentDate())),
                           text);
}

} // namespace corvane::testsupport
