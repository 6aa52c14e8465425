/*
 * Writes and reads the tab-separated form of a schedule: one row per field, with weekday, index,
 * role and text. tsvRow builds one row. parseScheduleTsv checks each line in turn and records
 * every error with its line number. It returns rows only when no line failed.
 */
#include "scheduletsv.h"

#include "scheduletable.h"
#include "translation.h"

#include <QHash>
#include <QStringDecoder>

namespace corvane::ctl {

namespace {
// A number made of ASCII digits only, within [low, high]; -1 otherwise.
int strictNumber(QStringView text, int low, int high)
{
    // Anything over three characters is refused before any arithmetic, so the value cannot
    // overflow; each range used here fits in three digits.
    if (text.isEmpty() || text.size() > 3)
        return -1;
    int value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        // "54" gives 5*10+4 = 54; a sign or any other non-digit has already returned -1.
        value = value * 10 + (c.unicode() - '0');
    }
    return value >= low && value <= high ? value : -1;
}
} // namespace

QString tsvRow(int weekday, int index, const QString &text)
{
    // The text goes last and unescaped, so the parser takes everything after the third tab as the
    // text.
    return QStringLiteral("%1\t%2\t%3\t%4\n").arg(weekday).arg(index).arg(fieldRole(index), text);
}

QList<FieldValue> parseScheduleTsv(const QByteArray &bytes, QList<TsvError> &errors)
{
    QList<FieldValue> rows;
    // The key is unique because index stays below 100: weekday 2 field 17 gives 217.
    QHash<int, int> seen; // weekday * 100 + index -> line
    const QList<QByteArray> lines = bytes.split('\n');
    for (int n = 0; n < lines.size(); ++n) {
        const int lineNumber = n + 1;
        QByteArray raw = lines[n];
        // A three-byte mark at the start of the first line is dropped so the first weekday still
        // parses.
        if (n == 0 && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        // Lines are split on newlines only, so a CRLF file leaves one carriage return per line,
        // which is cut here; one still inside the line is refused below.
        if (raw.endsWith('\r'))
            raw.chop(1);
        // The last "line" after a final newline is empty; so are blank lines.
        if (raw.trimmed().isEmpty() || raw.startsWith('#'))
            continue;

        auto fail = [&](const QString &message) { errors.append({lineNumber, message}); };

        // A new decoder for each line keeps one bad line's state from reaching the next.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString line = decoder.decode(raw);
        if (decoder.hasError()) {
            fail(Tr::tr("not valid UTF-8"));
            continue;
        }
        if (line.contains(u'\r')) {
            fail(Tr::tr("the text holds a line break; a field is one line"));
            continue;
        }
        // weekday, index, role, then the text: the rest of the line.
        const qsizetype t1 = line.indexOf(u'\t');
        const qsizetype t2 = t1 < 0 ? -1 : line.indexOf(u'\t', t1 + 1);
        const qsizetype t3 = t2 < 0 ? -1 : line.indexOf(u'\t', t2 + 1);
        // Only the first three tabs split the line; any later tab belongs to the text.
        if (t3 < 0) {
            fail(Tr::tr("expected 4 tab-separated columns: weekday, index, role, text"));
            continue;
        }
        const QStringView dayText = QStringView(line).left(t1);
        const QStringView indexText = QStringView(line).mid(t1 + 1, t2 - t1 - 1);
        // An empty role is accepted for any index; a non-empty one must match fieldRole.
        const QString role = line.mid(t2 + 1, t3 - t2 - 1).trimmed();
        const QString text = line.mid(t3 + 1);

        // Blanks around the numbers are allowed, signs are not.
        const int weekday = strictNumber(dayText.trimmed(), 1, 7);
        if (weekday < 0) {
            fail(Tr::tr("unknown weekday \"%1\" (1..7, Sunday = 1)").arg(dayText));
            continue;
        }
        const int index = strictNumber(indexText.trimmed(), 0, ScheduleTable::FieldCount - 1);
        if (index < 0) {
            fail(Tr::tr("unknown field index \"%1\" (0..54)").arg(indexText));
            continue;
        }
        if (!role.isEmpty() && role != fieldRole(index)) {
            fail(Tr::tr("role \"%1\" does not belong to field %2, which is \"%3\"")
                     .arg(role)
                     .arg(index)
                     .arg(fieldRole(index)));
            continue;
        }
        const int key = weekday * 100 + index;
        // A duplicate names the line that first set the field.
        if (const auto it = seen.constFind(key); it != seen.constEnd()) {
            fail(Tr::tr("weekday %1 field %2 is already set on line %3")
                     .arg(weekday)
                     .arg(index)
                     .arg(*it));
            continue;
        }
        seen.insert(key, lineNumber);
        rows.append({weekday, index, text});
    }
    // Any error discards all rows, so a caller never gets half a file.
    if (!errors.isEmpty())
        rows.clear();
    return rows;
}

} // namespace corvane::ctl
