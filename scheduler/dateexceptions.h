#pragma once

#include "filewriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace corvane {

// What one date plays in place of its own weekday's table.
struct DateException
{
    QDate date;
    // The weekday whose table plays (1 = Sunday ... 7 = Saturday, as the
    // tables are numbered); 0: no table at all, nothing sounds that day.
    int weekday = 0;
    // The comment after the entry on its line ("春节调休"), without the '#'.
    QString comment;

    bool isOff() const { return weekday == 0; }
    friend bool operator==(const DateException &, const DateException &) = default;
};

// A line that cannot be used, and why, in plain words.
struct DateProblem
{
    int line = 0; // from 1
    QString reason;
    friend bool operator==(const DateProblem &, const DateProblem &) = default;
};

// The dates that play another weekday's table (a make-up workday plays a
// workday's table, a public holiday the rest day's) or none ("off": an
// exercise away from barracks). They live in one plain UTF-8 text file of
// the data folder, setup/dates.txt, that a person can read and edit:
//
//     # comments and blank lines are allowed
//     2027-02-06 2      # a Saturday worked: Monday's table
//     2027-10-01 off    # 国庆节: nothing sounds
//
// One date a line, YYYY-MM-DD, then the weekday 1..7 or "off" (any letter
// case), then an optional comment. A line that cannot be used (a date the
// calendar lacks such as 2027-02-30, a weekday outside 1..7, anything
// else) is a problem with its line number and counts for nothing: a wrong
// line is never guessed at. A date given on two lines is a problem on both,
// and neither counts: which of them was meant cannot be told.
//
// Edits keep the file as the person wrote it: lines not edited stay byte
// for byte (comments, blank lines, lines with problems), a changed date
// keeps its comment, a new date goes in date order, a removed date loses
// its line. save() writes the whole file through FileWriter: all of it or,
// on a failure, nothing changed.
class DateExceptions
{
public:
    // The file of the data folder `dataFolder`: dataFolder/setup/dates.txt.
    static QString filePath(const QString &dataFolder);
    // The file is short; a larger one is refused as not a dates file.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    // No file: no exceptions.
    DateExceptions() = default;

    // Reads the file of `dataFolder`, never blocking (a FIFO in its place is
    // refused by its type). A missing file means no exceptions. Returns
    // false when the file is there but cannot be read (readError() says
    // why); there are no exceptions then and save() refuses, so a file that
    // could not be read is never overwritten.
    bool load(const QString &dataFolder);
    const QString &readError() const { return m_readError; }
    // The path load() read, or where save() writes.
    const QString &path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }

    // What tells one state of the file on disk from another: its device,
    // inode, size and times of change (a save through FileWriter makes a
    // new inode). Equal stamps: the file was not touched in between. A
    // running program compares stamps each second, which costs one stat,
    // and loads again only when the stamp changed. A missing file has the
    // stamp of a missing file.
    struct FileStamp
    {
        bool exists = false;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        qint64 changedNs = -1;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };
    static FileStamp stampOf(const QString &dataFolder);

    // The same from bytes, the file's whole content.
    static DateExceptions fromBytes(QByteArrayView bytes);

    // The lines that count for nothing, by line number.
    const QList<DateProblem> &problems() const { return m_problems; }

    // The exception of `date`, if it has one.
    std::optional<DateException> forDate(const QDate &date) const;
    // The weekday whose table `date` plays: its exception's, none when it
    // is off, else the date's own weekday.
    std::optional<int> effectiveWeekday(const QDate &date) const;
    // Every exception, in date order; those from `first` on.
    QList<DateException> exceptions() const;
    QList<DateException> exceptionsFrom(const QDate &first) const;

    // Makes `date` play weekday `weekday` (1..7) or nothing (0). Returns an
    // empty text when done; else why not, with nothing changed (a date that
    // is not valid, a weekday outside 0..7).
    QString set(const QDate &date, int weekday, const QString &comment = {});
    // Removes the exception of `date`; false when it had none.
    bool unset(const QDate &date);
    // Sets every date that `bytes` (lines in the file's own form) gives,
    // each with the comment of its line (a date already there keeps its
    // comment when the new line has none). All or nothing: when any line
    // has a problem (a date twice among them), nothing is changed and every
    // problem is returned.
    QList<DateProblem> import(QByteArrayView bytes);

    // The file's content as it stands after the edits; a new file starts
    // with a comment that says how to write it.
    QByteArray toBytes() const;
    // Writes toBytes() to path() through FileWriter (creating the setup
    // folder when needed). Refused when load() could not read the file.
    WriteResult save() const;

    // A date as the file writes it, and the parse of one: "2027-02-06".
    // parseDate says why a text is not a date (empty when it is one).
    static QString dateText(const QDate &date);
    static QDate parseDate(const QString &text, QString *reason = nullptr);
    // "2" or "off"; and the parse of one, 1..7, 0 for off, -1 for anything
    // else (with *reason).
    static QString weekdayText(int weekday);
    static int parseWeekday(const QString &text, QString *reason = nullptr);

private:
    // One line of the file as it was read (without its line end) or made.
    struct Line
    {
        QByteArray bytes;
        // The exception it gives, when it is well formed; a date given
        // twice stays an entry here but counts for nothing.
        std::optional<DateException> entry;
        // Why it is not well formed; empty for entries, comments and blanks.
        QString problem;
    };

    void parse(QByteArrayView bytes);
    static Line parseLine(const QByteArray &bytes);
    // Rebuilds the problems and the valid dates from the lines.
    void recount();
    // The first line index whose entry is for `date`, or -1.
    qsizetype lineOf(const QDate &date) const;
    QByteArray lineBytes(const DateException &e) const;

    QList<Line> m_lines;
    QList<DateProblem> m_problems;
    QMap<QDate, DateException> m_valid; // the dates given once only
    QString m_path;
    QString m_readError;
    bool m_crlf = false;       // new lines end in CR LF as the file's first line does
    bool m_hadBom = false;
};

} // namespace corvane
