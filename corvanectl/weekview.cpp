/*
 * Prints seven days of schedule tables side by side as one text grid. Each day's table is loaded
 * through ScheduleFiles, and each field is flattened to one line and added to the row for its
 * field index. Every column is then sized to its widest cell by display width, and the rows are
 * printed in the window's order. A field that cannot be read becomes a marked cell, and its path
 * is reported on the error stream after the grid; the result is then Failed.
 */
#include "weekview.h"

#include "fieldstore.h"
#include "schedulefiles.h"
#include "scheduletable.h"
#include "textwidth.h"
#include "translation.h"
#include "weekdays.h"

#include <QDir>

namespace corvane::ctl {

int showWeek(const QString &dir, Console &c)
{
    using T = ScheduleTable;
    const ScheduleFiles files(dir);
    QList<QStringList> rows(T::FieldCount); // field -> role, then a cell a day
    // The empty first cell sits above the role column, so header and rows both have eight columns.
    QStringList header{QString()};
    QStringList unreadableFiles;
    for (int i = 0; i < T::FieldCount; ++i)
        rows[i] << fieldRole(i);
    for (int weekday = 1; weekday <= 7; ++weekday) {
        header << weekdayCaption(weekday);
        ScheduleTable table;
        QList<int> unreadable;
        // loadDay fills `unreadable` with the indices of this day's fields whose file could not be
        // read.
        loadDay(files, table, weekday, unreadable);
        for (int i = 0; i < T::FieldCount; ++i) {
            if (unreadable.contains(i)) {
                rows[i] << Tr::tr("<unreadable>");
                unreadableFiles << files.fieldPath(i, weekday);
                continue;
            }
            // A field stays on its row: line breaks and tabs as blanks.
            QString text = table.field(i);
            // A CRLF pair is replaced before single characters, so a Windows line break becomes
            // one blank rather than two.
            text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            for (QChar &ch : text) {
                if (ch == u'\r' || ch == u'\n' || ch == u'\t')
                    ch = u' ';
            }
            rows[i] << text;
        }
    }

    // One width per column, sized by the header; every row has the same eight cells.
    QList<int> widths(header.size(), 0);
    auto measure = [&widths](const QStringList &row) {
        for (qsizetype k = 0; k < row.size(); ++k)
            widths[k] = std::max(widths[k], displayWidth(row[k]));
    };
    measure(header);
    for (const QStringList &row : std::as_const(rows))
        measure(row);
    auto print = [&](const QStringList &row) {
        QString line;
        for (qsizetype k = 0; k < row.size(); ++k)
            line += padToWidth(row[k], widths[k]) + QStringLiteral("  ");
        // Drops the trailing two-blank separator and the padding of an empty last column, so lines
        // carry no trailing blanks.
        while (line.endsWith(u' '))
            line.chop(1);
        c.out << line << '\n';
    };

    c.out << QDir::toNativeSeparators(dir) << '\n';
    print(header);
    // As the window shows them: the bugle calls, then each music item's
    // time and file, then each news item's; a blank line between.
    for (int i = 0; i < T::BugleCallCount * T::TimesPerCall; ++i)
        print(rows[i]);
    c.out << '\n';
    for (int item = 1; item <= T::ItemCount; ++item) {
        print(rows[T::musicTimeIndex(item)]);
        print(rows[T::musicPathIndex(item)]);
    }
    c.out << '\n';
    for (int item = 1; item <= T::ItemCount; ++item) {
        print(rows[T::newsTimeIndex(item)]);
        print(rows[T::newsPathIndex(item)]);
    }
    for (const QString &path : std::as_const(unreadableFiles))
        c.err << "corvanectl: " << Tr::tr("%1 cannot be read").arg(QDir::toNativeSeparators(path)) << '\n';
    // The whole grid is printed first; any unreadable field then makes the command Failed.
    return unreadableFiles.isEmpty() ? Ok : Failed;
}

} // namespace corvane::ctl
