/*
 * Reads the duty-log file of each day in a range, oldest first, and prints the days as aligned
 * tables. showLog first gathers one Block per day, with a heading and one Row per line that the
 * dutylogformat parser accepts; lines it rejects become "?" rows. Column widths are measured over
 * all blocks before anything is printed, so every day shares them. A missing file only changes the
 * heading, while a file that cannot be opened or read goes to the error stream and makes the
 * result Failed.
 */
#include "logcommand.h"

#include "dutylogformat.h"
#include "textwidth.h"
#include "weekdays.h"

#include "clocktext.h"
#include "translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace corvane::ctl {

namespace {
namespace fmt = dutylogformat;

// The detail column comes last and is never padded, so only the first five columns are measured
// and padded.
constexpr int ColumnCount = 6;
using Row = std::array<QString, ColumnCount>;

// A text shown on one line: what the file escapes stays escaped.
QString shown(const QString &text)
{
    // An empty value shows as "-", so a blank cell cannot be taken for a shifted column.
    return text.isEmpty() ? QStringLiteral("-") : fmt::escapeText(text);
}

struct Block
{
    QString heading;
    QList<Row> rows; // a line that is no line of the log: "?" and the raw text
};
} // namespace

int showLog(const QString &dir, const QDate &last, int days, Console &c)
{
    QList<Block> blocks;
    bool failed = false;
    int badLines = 0;
    // k counts down to 0, so dates run from last minus (days-1) up to last: with days = 3 and last
    // on the 10th, that is the 8th, 9th and 10th. A days of zero or less gives no blocks at all.
    for (int k = days - 1; k >= 0; --k) {
        const QDate date = last.addDays(-k);
        const QString path = fmt::filePath(dir, date);
        Block block;
        block.heading = QStringLiteral("%1 %2").arg(date.toString(Qt::ISODate), weekdayCaption(weekdayNumber(date)));
        QFile file(path);
        // A day with no file is not a failure: its block has a heading and no table.
        if (!QFileInfo::exists(path)) {
            block.heading += Tr::tr(": nothing logged (no file %1)").arg(QDir::toNativeSeparators(path));
            blocks << block;
            continue;
        }
        // An unreadable file still gets a block, so the day does not drop out of the listing.
        if (!file.open(QIODevice::ReadOnly)) {
            c.err << "corvanectl: " << QDir::toNativeSeparators(path) << ": " << file.errorString() << '\n';
            block.heading += Tr::tr(": cannot be read");
            blocks << block;
            failed = true;
            continue;
        }
        block.heading += QStringLiteral(": ") + QDir::toNativeSeparators(path);
        while (!file.atEnd()) {
            QByteArray raw = file.readLine();
            // Only the newline is cut; a trailing carriage return stays in raw and reaches the
            // parser.
            if (raw.endsWith('\n'))
                raw.chop(1);
            if (raw.isEmpty())
                continue;
            const std::optional<fmt::Line> line = fmt::parseLine(raw);
            if (!line) {
                // The raw bytes are decoded and escaped so control characters cannot break the
                // line layout.
                block.rows << Row{QStringLiteral("?"), {}, {}, {}, {}, fmt::escapeText(QString::fromUtf8(raw))};
                ++badLines;
                continue;
            }
            // A negative field number means the line names no field, shown as "-".
            block.rows << Row{line->time.toString(QStringLiteral("HH:mm:ss.zzz")),
                              line->field < 0 ? QStringLiteral("-") : QString::number(line->field),
                              shown(line->role),
                              shown(line->file),
                              line->outcome,
                              fmt::escapeText(line->detail)};
        }
        // A read error partway through keeps the rows already read but marks the run failed.
        if (file.error() != QFileDevice::NoError) {
            c.err << "corvanectl: " << QDir::toNativeSeparators(path) << ": " << file.errorString() << '\n';
            failed = true;
        }
        if (block.rows.isEmpty())
            block.heading += Tr::tr(" (empty)");
        blocks << block;
    }

    // One set of column widths for every day shown, so the days line up.
    const Row header{Tr::tr("time"), Tr::tr("field"), Tr::tr("role"),
                     Tr::tr("file"), Tr::tr("outcome"), Tr::tr("detail")};
    std::array<int, ColumnCount> widths{};
    // Widths are counted in display columns by displayWidth, not in characters, so wide characters
    // still line up.
    auto measure = [&widths](const Row &row) {
        for (int i = 0; i < ColumnCount - 1; ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], displayWidth(row[size_t(i)]));
    };
    measure(header);
    for (const Block &b : std::as_const(blocks)) {
        for (const Row &row : b.rows) {
            // "?" rows are printed unpadded, so their raw text must not widen the columns.
            if (row[0] != QLatin1String("?"))
                measure(row);
        }
    }
    auto print = [&](const Row &row) {
        QString line;
        if (row[0] == QLatin1String("?")) {
            line = QStringLiteral("?  ") + row[ColumnCount - 1];
        } else {
            for (int i = 0; i < ColumnCount - 1; ++i)
                line += padToWidth(row[size_t(i)], widths[size_t(i)]) + QStringLiteral("  ");
            line += row[ColumnCount - 1];
        }
        // Padding an empty last column leaves trailing blanks, which are cut.
        while (line.endsWith(u' '))
            line.chop(1);
        c.out << line << '\n';
    };

    for (qsizetype b = 0; b < blocks.size(); ++b) {
        if (b > 0)
            c.out << '\n';
        c.out << blocks[b].heading << '\n';
        if (blocks[b].rows.isEmpty())
            continue;
        print(header);
        for (const Row &row : std::as_const(blocks[b].rows))
            print(row);
    }
    if (badLines > 0)
        c.err << "corvanectl: " << badLines << " line(s) are not lines of the duty log; shown after \"?\"\n";
    // Unparsable lines alone do not fail the command; only files that exist but cannot be read do.
    return failed ? Failed : Ok;
}

} // namespace corvane::ctl
