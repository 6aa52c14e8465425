/*
 * Keeps the dates file as its raw lines, each paired with the entry or problem parsed from it.
 * After every change, recount derives the valid dates and the problem list again from those lines.
 * load and fromBytes fill the lines through parse and parseLine. set, unset and import edit the
 * lines in place, and write new ones in the file's form with lineBytes. toBytes joins the lines
 * back together, and save passes them to writeFile. stampOf reads the file's stat fields so that a
 * caller can tell when to load again.
 */
#include "dateexceptions.h"

#include "clocktext.h"
#include "filereader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <sys/stat.h>

namespace corvane {

namespace {

// Remembered by parse and written back by toBytes, so a file that began with it keeps it.
const char Utf8Bom[] = "\xEF\xBB\xBF";

// What a new file starts with, so that a person who opens it knows how to
// write it.
const char Header[] = "# Corvane: dates that play another weekday's table, or none.\n"
                      "# One date a line: YYYY-MM-DD, then the weekday whose table plays\n"
                      "# (1 = Sunday, 2 = Monday ... 7 = Saturday) or off (nothing sounds).\n"
                      "# Text after # is a comment. Edit here or with corvanectl dates.\n"
                      "#   2027-02-06 2     # a Saturday worked: Monday's table\n"
                      "#   2027-10-01 off   # 国庆节: no calls, no items\n";

// Bytes that are not valid UTF-8 come out as replacement characters rather than failing the line.
QString decodeUtf8(QByteArrayView bytes)
{
    return QStringDecoder(QStringDecoder::Utf8).decode(bytes);
}

// Used when an entry does not split into exactly two words.
QString usage(const QString &text)
{
    return QStringLiteral("\"%1\" is not a date and a weekday: expected YYYY-MM-DD and 1..7 (1 = Sunday) or off")
        .arg(text);
}

} // namespace

QString DateExceptions::filePath(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("setup/dates.txt"));
}

bool DateExceptions::load(const QString &dataFolder)
{
    const QString path = filePath(dataFolder);
    *this = DateExceptions();
    m_path = path;
    const ReadResult read = readSmallFile(path, MaxFileSize);
    if (read.status == ReadResult::Failed) {
        m_readError = read.reason;
        return false;
    }
    if (read.status == ReadResult::Read)
        parse(read.bytes);
    return true;
}

DateExceptions::FileStamp DateExceptions::stampOf(const QString &dataFolder)
{
    // stat follows a symbolic link, so the stamp is that of the file it names. If stat fails, the
    // default stamp is returned: not existing, with size -1.
    struct stat st {};
    FileStamp stamp;
    if (::stat(QFile::encodeName(filePath(dataFolder)).constData(), &st) != 0)
        return stamp;
    // Seconds and nanoseconds in one count: 1 s and 500,000,000 ns give 1,500,000,000.
    auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = ns(st.st_mtim);
    stamp.changedNs = ns(st.st_ctim);
    return stamp;
}

DateExceptions DateExceptions::fromBytes(QByteArrayView bytes)
{
    DateExceptions dates;
    dates.parse(bytes);
    return dates;
}

void DateExceptions::parse(QByteArrayView bytes)
{
    m_lines.clear();
    // The BOM is cut off before splitting, so the first line's bytes never hold it.
    m_hadBom = bytes.startsWith(QByteArrayView(Utf8Bom, 3));
    if (m_hadBom)
        bytes = bytes.sliced(3);
    qsizetype start = 0;
    // A final '\n' adds no empty line: "a\n" gives one line and "a\n\n" gives two. toBytes adds
    // '\n' after each line, so these bytes come back unchanged, and text without a final line
    // break gains one.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        m_lines.append(parseLine(bytes.sliced(start, end - start).toByteArray()));
        start = end + 1;
    }
    // The first line alone decides the line ends for lines made later.
    m_crlf = !m_lines.isEmpty() && m_lines.first().bytes.endsWith('\r');
    recount();
}

DateExceptions::Line DateExceptions::parseLine(const QByteArray &bytes)
{
    Line line;
    line.bytes = bytes;
    // '#' is one byte that never occurs inside a multi-byte character (of
    // UTF-8, nor of GBK), so the entry ends at the first one.
    const qsizetype hash = bytes.indexOf('#');
    // trimmed also drops the '\r' of a CR LF line, which stays in line.bytes.
    const QString entry = decodeUtf8(QByteArrayView(bytes).first(hash < 0 ? bytes.size() : hash)).trimmed();
    if (entry.isEmpty())
        return line;
    // Any blank counts, the ideographic space of a Chinese keyboard too.
    static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const QStringList words = entry.split(blanks);
    if (words.size() != 2) {
        line.problem = usage(entry);
        return line;
    }
    QString reason;
    const QDate date = parseDate(words[0], &reason);
    if (!date.isValid()) {
        line.problem = reason;
        return line;
    }
    const int weekday = parseWeekday(words[1], &reason);
    if (weekday < 0) {
        line.problem = reason;
        return line;
    }
    DateException e;
    e.date = date;
    e.weekday = weekday;
    // A '#' with nothing after it gives an empty comment.
    if (hash >= 0)
        e.comment = decodeUtf8(QByteArrayView(bytes).sliced(hash + 1)).trimmed();
    line.entry = e;
    return line;
}

void DateExceptions::recount()
{
    m_problems.clear();
    m_valid.clear();
    QHash<QDate, QList<int>> linesOfDate;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].entry)
            linesOfDate[m_lines[i].entry->date].append(int(i) + 1);
    }
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const Line &line = m_lines[i];
        const int number = int(i) + 1;
        if (!line.problem.isEmpty()) {
            m_problems.append({number, line.problem});
            continue;
        }
        if (!line.entry)
            continue;
        const QList<int> &same = linesOfDate[line.entry->date];
        if (same.size() == 1) {
            m_valid.insert(line.entry->date, *line.entry);
            continue;
        }
        QStringList others;
        for (int n : same) {
            if (n != number)
                others << QString::number(n);
        }
        m_problems.append({number, QStringLiteral("%1 is also given on line %2")
                                       .arg(dateText(line.entry->date), others.join(QStringLiteral(", ")))});
    }
}

std::optional<DateException> DateExceptions::forDate(const QDate &date) const
{
    const auto it = m_valid.constFind(date);
    if (it == m_valid.cend())
        return std::nullopt;
    return *it;
}

std::optional<int> DateExceptions::effectiveWeekday(const QDate &date) const
{
    // An exception wins over the date's own weekday; an off exception gives none.
    if (const std::optional<DateException> e = forDate(date)) {
        if (e->isOff())
            return std::nullopt;
        return e->weekday;
    }
    if (!date.isValid())
        return std::nullopt;
    return weekdayNumber(date);
}

QList<DateException> DateExceptions::exceptions() const
{
    // QMap keeps its keys sorted, so the values come in date order.
    return m_valid.values();
}

QList<DateException> DateExceptions::exceptionsFrom(const QDate &first) const
{
    QList<DateException> list;
    // lowerBound includes `first` itself.
    for (auto it = m_valid.lowerBound(first); it != m_valid.cend(); ++it)
        list.append(*it);
    return list;
}

qsizetype DateExceptions::lineOf(const QDate &date) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // Also finds entries that count for nothing because their date is given twice.
        if (m_lines[i].entry && m_lines[i].entry->date == date)
            return i;
    }
    return -1;
}

QByteArray DateExceptions::lineBytes(const DateException &e) const
{
    // "2027-02-06 2" is 12 bytes, so 4 blanks bring the '#' to column 16.
    QByteArray bytes = (dateText(e.date) + u' ' + weekdayText(e.weekday)).toUtf8();
    if (!e.comment.isEmpty()) {
        // A line break in a comment would start a line of its own.
        QString comment = e.comment;
        comment.replace(u'\r', u' ').replace(u'\n', u' ');
        // Comments start in one column: after "2027-02-06 off" and two blanks.
        bytes += QByteArray(qMax<qsizetype>(2, 16 - bytes.size()), ' ') + "# " + comment.toUtf8();
    }
    // Only the CR is added here; toBytes adds the '\n'.
    if (m_crlf)
        bytes += '\r';
    return bytes;
}

QString DateExceptions::set(const QDate &date, int weekday, const QString &comment)
{
    if (!date.isValid())
        return QStringLiteral("not a date of the calendar");
    if (weekday < 0 || weekday > 7)
        return QStringLiteral("weekday %1 is not 1..7 (1 = Sunday) or off").arg(weekday);
    DateException e{date, weekday, comment};
    const qsizetype at = lineOf(date);
    if (at >= 0) {
        // The found line has an entry, since lineOf matched it. A set without a comment keeps the
        // old one.
        if (e.comment.isEmpty())
            e.comment = m_lines[at].entry->comment;
        m_lines[at] = {lineBytes(e), e, {}};
        // Further lines for the same date made it count for nothing: the
        // date is now what was set, on one line.
        for (qsizetype i = m_lines.size() - 1; i > at; --i) {
            if (m_lines[i].entry && m_lines[i].entry->date == date)
                m_lines.removeAt(i);
        }
    } else {
        // After the last earlier date (with the dates around it, not after
        // a comment that heads a later group), else before the first date,
        // else at the end.
        qsizetype insertAt = -1;
        qsizetype firstEntry = -1;
        // Say entries for Feb 6 at index 3 and Oct 1 at index 5 have a comment at index 4. May 1
        // goes in at 4, after Feb 6 and above that comment. Jan 1 goes in at 3, before the first
        // entry.
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            if (!m_lines[i].entry)
                continue;
            if (firstEntry < 0)
                firstEntry = i;
            if (m_lines[i].entry->date < date)
                insertAt = i + 1;
        }
        if (insertAt < 0)
            insertAt = firstEntry >= 0 ? firstEntry : m_lines.size();
        // Lines that are all blank are not empty, so the header goes only into a file with no
        // lines at all.
        if (m_lines.isEmpty()) {
            // A new file: the header first.
            for (const QByteArray &h : QByteArray(Header).split('\n')) {
                // Splitting on '\n' leaves an empty last piece after the header's final line
                // break.
                if (!h.isEmpty())
                    m_lines.append({m_crlf ? h + '\r' : h, std::nullopt, {}});
            }
            insertAt = m_lines.size();
        }
        m_lines.insert(insertAt, {lineBytes(e), e, {}});
    }
    recount();
    return {};
}

bool DateExceptions::unset(const QDate &date)
{
    bool removed = false;
    // Every line naming the date goes, duplicates that counted for nothing included.
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        if (m_lines[i].entry && m_lines[i].entry->date == date) {
            m_lines.removeAt(i);
            removed = true;
        }
    }
    recount();
    return removed;
}

QList<DateProblem> DateExceptions::import(QByteArrayView bytes)
{
    // The incoming text is checked as a whole first, so its problems carry its own line numbers
    // and nothing is set while any remain.
    const DateExceptions incoming = fromBytes(bytes);
    if (!incoming.problems().isEmpty())
        return incoming.problems();
    for (const DateException &e : incoming.exceptions())
        set(e.date, e.weekday, e.comment);
    return {};
}

QByteArray DateExceptions::toBytes() const
{
    QByteArray bytes;
    if (m_hadBom)
        bytes += Utf8Bom;
    // This also covers a file whose every line was removed by unset.
    if (m_lines.isEmpty())
        return bytes + Header;
    for (const Line &line : m_lines) {
        bytes += line.bytes;
        bytes += '\n';
    }
    return bytes;
}

WriteResult DateExceptions::save() const
{
    // A failed load leaves the lines empty, so writing would replace the file with only the
    // header.
    if (!m_readError.isEmpty()) {
        return WriteResult::failure(m_path, QStringLiteral("it could not be read (%1), so it is not written over")
                                                .arg(m_readError));
    }
    const QString folder = QFileInfo(m_path).path();
    // QDir::mkdir makes one folder level, not its parents.
    if (!QFileInfo(folder).isDir())
        QDir().mkdir(folder); // a failure shows in the write
    return writeFile(m_path, toBytes());
}

QString DateExceptions::dateText(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate DateExceptions::parseDate(const QString &text, QString *reason)
{
    // ASCII digits only: "2027-2-6" fails the form. "2027-02-30" passes the form and then fails
    // QDate.
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const QRegularExpressionMatch m = form.match(text);
    QString why;
    QDate date;
    if (!m.hasMatch()) {
        why = QStringLiteral("\"%1\" is not a date written YYYY-MM-DD").arg(text);
    } else {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            why = QStringLiteral("%1 is not a date of the calendar").arg(text);
    }
    // The reason is written even when empty, which clears a caller's earlier text; parseLine
    // relies on this when it reuses one variable.
    if (reason)
        *reason = why;
    return date;
}

QString DateExceptions::weekdayText(int weekday)
{
    // Any number other than 0 is written as it stands, with no range check.
    return weekday == 0 ? QStringLiteral("off") : QString::number(weekday);
}

int DateExceptions::parseWeekday(const QString &text, QString *reason)
{
    if (text.compare(QLatin1String("off"), Qt::CaseInsensitive) == 0)
        return 0;
    // Exactly one digit 1..7: "07" and "8" are refused.
    if (text.size() == 1 && text[0] >= u'1' && text[0] <= u'7')
        return text[0].unicode() - u'0';
    // On success *reason is left untouched.
    if (reason)
        *reason = QStringLiteral("weekday \"%1\" is not 1..7 (1 = Sunday) or off").arg(text);
    return -1;
}

} // namespace corvane
