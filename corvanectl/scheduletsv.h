#pragma once

#include "scheduletable.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace corvane::ctl {

// The schedule as tab-separated text, one row per field:
//   weekday <TAB> index <TAB> role <TAB> text
// weekday 1..7 (Sunday = 1), index 0..54, role a caption such as "起床号 时间1",
// "音乐一 时间" or "新闻五 文件". The text is the rest of the line, tabs
// included. On import the role is a safety check: when present it must be
// the role of that index (a row moved to the wrong index is caught); an
// empty role is accepted.

struct FieldValue
{
    int weekday = 0;
    int index = 0;
    QString text;
    bool operator==(const FieldValue &other) const = default;
};

struct TsvError
{
    int line = 0; // 1-based
    QString message;
};

// The caption of field `index`: "起床号 时间1" .. "熄灯号 时间5", "音乐一 时间",
// "新闻一 时间", "音乐一 文件", "新闻一 文件" ...
inline QString fieldRole(int index)
{
    return ScheduleTable::fieldRole(index);
}

// One row, ending with "\n". `text` must hold no line break.
QString tsvRow(int weekday, int index, const QString &text);

// Reads and validates every row. Blank lines and lines starting with '#'
// are skipped; a UTF-8 byte-order mark and CR LF line ends are accepted.
// Returns the rows in file order when all are valid; otherwise `errors`
// lists every bad row with its line number and the returned list is empty.
QList<FieldValue> parseScheduleTsv(const QByteArray &bytes, QList<TsvError> &errors);

} // namespace corvane::ctl
