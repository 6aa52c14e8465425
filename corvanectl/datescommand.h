#pragma once

#include "ctl.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

namespace corvane::ctl {

// The help of corvanectl dates.
extern const char DatesHelp[];

// corvanectl dates [set DATE N|off | unset DATE | import FILE|-], with
// `arguments` after the word "dates"; today is the system's date.
int dates(const QString &dir, const QStringList &arguments, Console &console);

// corvanectl dates: the exceptions from `today` on, one a line: the date,
// its own weekday, and what it plays. Lines of the file that count for
// nothing are warned about on the error stream. Exit 0; 1 when the file
// cannot be read.
int listDates(const QString &dir, const QDate &today, Console &console);

// corvanectl dates set DATE N|off: N is a weekday as the tool takes it
// (1..7, mon, 星期一, ...; not "today"). A date the calendar lacks, a
// weekday it does not know: exit 2 and nothing written.
int setDate(const QString &dir, const QString &date, const QString &weekday, const QDate &today, Console &console);

// corvanectl dates unset DATE.
int unsetDate(const QString &dir, const QString &date, Console &console);

// corvanectl dates import: every line of `bytes` (in the dates file's own
// form) or none; each bad line is reported as INPUT:LINE, and then nothing
// is written (exit 1).
int importDates(const QString &dir, const QByteArray &bytes, const QString &inputName, Console &console);

// For check: each line of the dates file that counts for nothing, as
// "dates: FILE:LINE: why", or that the file cannot be read.
QStringList checkDatesFile(const QString &dir);

} // namespace corvane::ctl
