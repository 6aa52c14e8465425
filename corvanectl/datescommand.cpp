/*
 * Carries out the dates command: `dates` picks a subcommand from the words after "dates", and each
 * of list, set, unset and import loads DateExceptions from the data folder before touching it.
 * Set, unset and import change the loaded copy and pass it to save, which writes it and only then
 * warns about file lines that count for nothing. A bad date or weekday is refused before the file
 * is read, so it never reaches the disk. checkDatesFile reads the same file for check and returns
 * findings as text instead of printing them.
 */
#include "datescommand.h"

#include "dateexceptions.h"
#include "fieldstore.h"
#include "weekdays.h"

#include "clocktext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace corvane::ctl {

// Declared `extern` because a namespace-scope const array would otherwise have internal linkage,
// and the header declares it for use elsewhere.
extern const char DatesHelp[] =
    "Usage: corvanectl [--dir DIR] dates\n"
    "       corvanectl [--dir DIR] dates set YYYY-MM-DD N|off\n"
    "       corvanectl [--dir DIR] dates unset YYYY-MM-DD\n"
    "       corvanectl [--dir DIR] dates import FILE|-\n"
    "\n"
    "A date can play the table of another weekday (a make-up workday plays a\n"
    "workday's table, a public holiday the rest day's) or none at all (off: no\n"
    "calls and no items that day; the recorder is not affected). Other dates\n"
    "play their own weekday's table.\n"
    "\n"
    "dates          lists today's and every later exception: the date, its own\n"
    "               weekday, and what it plays\n"
    "set DATE N     DATE plays the table of weekday N: 1..7 (Sunday = 1),\n"
    "               mon ... sun, 星期一 ... 星期日, 周一 ... 周日\n"
    "set DATE off   nothing sounds on DATE\n"
    "unset DATE     DATE plays its own weekday's table again\n"
    "import FILE    sets every date that FILE (- = standard input) gives, in\n"
    "               the form of the dates file; all or nothing: each bad line\n"
    "               is reported as FILE:LINE and then nothing is changed\n"
    "\n"
    "The dates live in DIR/setup/dates.txt, a UTF-8 text file that may also be\n"
    "edited by hand, one date a line:\n"
    "  2027-02-06 2      # 春节调休: a Saturday worked, Monday's table\n"
    "  2027-10-01 off    # 国庆节\n"
    "YYYY-MM-DD, then the weekday 1..7 or off; text after # is a comment, and\n"
    "blank lines are allowed. A line that cannot be used (a date the calendar\n"
    "lacks such as 2027-02-30, a weekday outside 1..7, a date given twice)\n"
    "counts for nothing; check lists such lines. The commands keep the rest of\n"
    "the file as it is, comments included, and write it in one step: when it\n"
    "cannot be written (a full disk), it stays as it was.\n"
    "Exit status: 0 done, 1 failed (nothing changed), 2 a date or weekday\n"
    "that is not one (nothing changed).\n";

namespace {

// Returns Failed so callers can end with `return fail(...)`.
int fail(Console &c, const QString &message)
{
    c.err << "corvanectl: " << message << '\n';
    return Failed;
}

// Always says "nothing was changed", so it is only called before save has run.
int usage(Console &c, const QString &message)
{
    c.err << "corvanectl: " << message << "; nothing was changed\n"
          << "Try corvanectl dates --help.\n";
    return Usage;
}

QString shownPath(const QString &dir)
{
    return QDir::toNativeSeparators(DateExceptions::filePath(dir));
}

// "2027-02-06 星期六".
QString dateLabel(const QDate &date)
{
    return DateExceptions::dateText(date) + u' ' + weekdayCaption(weekdayNumber(date));
}

// What the date plays, as the rest of a sentence that starts with it.
QString playsText(int weekday)
{
    // 0 is the "off" value that setDate stores for the word off; 1..7 are weekdays.
    if (weekday == 0)
        return QStringLiteral("off: no table, nothing sounds");
    return QStringLiteral("plays the table of %1 (%2)").arg(weekdayCaption(weekday)).arg(weekday);
}

// Loads the file; false (with the message given) when it cannot be read.
bool loadDates(const QString &dir, DateExceptions &dates, Console &c)
{
    // A missing data folder gets its own message before the dates file inside it is tried.
    if (!QFileInfo(dir).isDir()) {
        fail(c, QStringLiteral("the data folder %1 does not exist").arg(dir));
        return false;
    }
    if (!dates.load(dir)) {
        fail(c, QStringLiteral("%1 cannot be read: %2; nothing was changed").arg(shownPath(dir), dates.readError()));
        return false;
    }
    return true;
}

void warnProblems(const QString &dir, const DateExceptions &dates, Console &c)
{
    for (const DateProblem &p : dates.problems())
        c.err << "corvanectl: warning: " << shownPath(dir) << ':' << p.line << ": " << p.reason
              << "; the line counts for nothing\n";
}

int save(const QString &dir, const DateExceptions &dates, Console &c)
{
    // On a failed write this returns before any warnings. writeFailureText adds "nothing was
    // changed" only when the write result says so.
    if (const WriteResult written = dates.save(); !written)
        return fail(c, writeFailureText(written));
    warnProblems(dir, dates, c);
    return Ok;
}

} // namespace

int listDates(const QString &dir, const QDate &today, Console &c)
{
    DateExceptions dates;
    if (!loadDates(dir, dates, c))
        return Failed;
    // An exception dated today is included and marked " (today)" below.
    const QList<DateException> list = dates.exceptionsFrom(today);
    for (const DateException &e : list) {
        c.out << dateLabel(e.date) << (e.date == today ? QStringLiteral(" (today)") : QString()) << "  "
              << playsText(e.weekday);
        if (!e.comment.isEmpty())
            c.out << "  # " << e.comment;
        c.out << '\n';
    }
    // Even with nothing listed, the warnings about unusable lines still follow.
    if (list.isEmpty())
        c.out << "no date from " << DateExceptions::dateText(today) << " on plays another table than its own ("
              << shownPath(dir) << ")\n";
    warnProblems(dir, dates, c);
    return Ok;
}

int setDate(const QString &dir, const QString &dateText, const QString &weekdayText, const QDate &today,
            Console &c)
{
    QString reason;
    // A date that does not parse, such as 2027-02-30, exits 2 before the file is loaded.
    const QDate date = DateExceptions::parseDate(dateText, &reason);
    if (!date.isValid())
        return usage(c, reason);
    // "today" would name a weekday by the day the command runs, not the
    // date's: refused.
    const QString w = weekdayText.trimmed();
    // -1 means "not understood". "OFF" gives 0 and "mon" gives the parser's number. "today" is
    // excluded before parseWeekday, so it stays -1 and ends as exit 2.
    int weekday = -1;
    if (w.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        weekday = 0;
    else if (w.compare(QLatin1String("today"), Qt::CaseInsensitive) != 0 && parseWeekday(w) > 0)
        weekday = parseWeekday(w);
    if (weekday < 0)
        return usage(c, QStringLiteral("\"%1\" is not a weekday 1..7 (Sunday = 1), a weekday's name, or off")
                            .arg(weekdayText));
    DateExceptions dates;
    if (!loadDates(dir, dates, c))
        return Failed;
    // A non-empty reason means the set was refused. That exits 2 before save, so the file stays as
    // it was.
    if (const QString refused = dates.set(date, weekday); !refused.isEmpty())
        return usage(c, refused);
    if (const int rc = save(dir, dates, c); rc != Ok)
        return rc;
    c.out << dateLabel(date) << ' ' << playsText(weekday) << " (written to " << shownPath(dir) << ")\n";
    // The note comes after the write: a past date is still stored.
    if (date < today)
        c.err << "corvanectl: note: " << DateExceptions::dateText(date) << " is in the past\n";
    return Ok;
}

int unsetDate(const QString &dir, const QString &dateText, Console &c)
{
    QString reason;
    const QDate date = DateExceptions::parseDate(dateText, &reason);
    if (!date.isValid())
        return usage(c, reason);
    DateExceptions dates;
    if (!loadDates(dir, dates, c))
        return Failed;
    // unset returning false means the date had no exception. The command exits 0 without writing
    // the file again.
    if (!dates.unset(date)) {
        c.out << dateLabel(date) << " had no exception; nothing was changed\n";
        return Ok;
    }
    if (const int rc = save(dir, dates, c); rc != Ok)
        return rc;
    c.out << dateLabel(date) << " plays its own weekday's table again (written to " << shownPath(dir) << ")\n";
    return Ok;
}

int importDates(const QString &dir, const QByteArray &bytes, const QString &inputName, Console &c)
{
    DateExceptions dates;
    if (!loadDates(dir, dates, c))
        return Failed;
    // The count comes from parsing the input on its own, not from the merged result. An input
    // holding only comments and blank lines gives 0.
    const qsizetype count = DateExceptions::fromBytes(bytes).exceptions().size();
    // Every bad line is printed before the single failure, and save is never reached, so nothing
    // is imported.
    if (const QList<DateProblem> problems = dates.import(bytes); !problems.isEmpty()) {
        for (const DateProblem &p : problems)
            c.err << inputName << ':' << p.line << ": " << p.reason << '\n';
        return fail(c, QStringLiteral("%1 bad line(s); nothing was imported").arg(problems.size()));
    }
    // A valid but empty input skips save, so the file is not rewritten.
    if (count == 0) {
        c.out << "no dates in " << inputName << "; nothing was changed\n";
        return Ok;
    }
    if (const int rc = save(dir, dates, c); rc != Ok)
        return rc;
    c.out << "imported " << count << " date(s) into " << shownPath(dir) << '\n';
    return Ok;
}

int dates(const QString &dir, const QStringList &args, Console &c)
{
    // value(0) gives an empty string when there are no arguments. Each subcommand also needs its
    // exact word count, so "set 2027-02-06" alone falls through to exit 2.
    const QString sub = args.value(0);
    if (args.isEmpty())
        return listDates(dir, QDate::currentDate(), c);
    if (sub == QLatin1String("set") && args.size() == 3)
        return setDate(dir, args[1], args[2], QDate::currentDate(), c);
    if (sub == QLatin1String("unset") && args.size() == 2)
        return unsetDate(dir, args[1], c);
    if (sub == QLatin1String("import") && args.size() == 2) {
        const QString &name = args[1];
        // "-" reads all of standard input before the dates file is loaded. Without an input device
        // the command fails with exit 1.
        if (name == QLatin1String("-")) {
            if (!c.in)
                return fail(c, QStringLiteral("no standard input"));
            return importDates(dir, c.in->readAll(), QStringLiteral("<stdin>"), c);
        }
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return fail(c, QStringLiteral("%1: %2; nothing was changed").arg(name, file.errorString()));
        return importDates(dir, file.readAll(), name, c);
    }
    c.err << "corvanectl: expected dates, dates set YYYY-MM-DD N|off, dates unset YYYY-MM-DD or dates import FILE\n"
          << "Try corvanectl dates --help.\n";
    return Usage;
}

// Unlike loadDates, this does not test the folder first: an unreadable file becomes a single
// finding. An empty list means there is nothing to report.
QStringList checkDatesFile(const QString &dir)
{
    DateExceptions dates;
    if (!dates.load(dir))
        return {QStringLiteral("dates: %1 cannot be read (%2), so no date plays another table")
                    .arg(shownPath(dir), dates.readError())};
    QStringList findings;
    for (const DateProblem &p : dates.problems())
        findings << QStringLiteral("dates: %1:%2: %3; the line counts for nothing")
                        .arg(shownPath(dir), QString::number(p.line), p.reason);
    return findings;
}

} // namespace corvane::ctl
