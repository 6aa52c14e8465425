#pragma once

#include "dutyentry.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

namespace corvane::dutylogformat {

// The duty log lives in the data folder, one file a day:
//   log/YYYY-MM-DD.tsv
// UTF-8 text, one line an event, six tab-separated columns:
//   time     HH:MM:SS.mmm, local time the command went out
//   field    the schedule field 0..54, or "-"
//   role     "起床号 时间1", "手动 音乐一", "紧急集合号", "停号", "录音 新闻联播" ...
//   file     the file as the field names it, or "-"
//   outcome  played, missing, failed, stopped, armed, started, saved,
//            discarded, lost, crashed, hung, restarted, quit, table,
//            warning, handover
//   detail   why it failed, the length of a take ...; may be empty
// In role, file and detail a backslash, tab, line feed, carriage return
// or other control character is escaped (\\, \t, \n, \r, \xHH), so a line
// is always one line of six columns; an empty role or file is written "-"
// and a text that is "-" itself "\-".

QString folderName();                                     // "log"
QString fileName(const QDate &date);                      // "2026-12-14.tsv"
QString filePath(const QString &dataDir, const QDate &date);
// The date of a file name of the log ("2026-12-14.tsv"); invalid otherwise.
QDate dateOfFileName(const QString &fileName);

QString escapeText(const QString &text);
// The text of an escaped column; an unknown or cut escape is kept as it
// stands.
QString unescapeText(QStringView text);

// One whole line, ending with "\n", for the file of entry.when's date.
QByteArray formatLine(const DutyEntry &entry);

// A line read back from a file.
struct Line
{
    QTime time;
    int field = DutyEntry::NoField;
    QString role;
    QString file;
    QString outcome; // as written; outcomeFromName() tells a known one
    QString detail;
};

// Parses one line (without its line end). nullopt when it is not a line of
// this log: not UTF-8, too few columns, a bad time or field.
std::optional<Line> parseLine(const QByteArray &line);

} // namespace corvane::dutylogformat
