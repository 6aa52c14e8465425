/*
 * Converts duty entries to single UTF-8 lines of six tab-separated columns and back, and names the
 * per-day files. formatLine passes role and file through column(), which writes an empty text as a
 * dash, and detail through escapeText alone. parseLine decodes, splits on tabs and undoes these
 * with uncolumn and unescapeText, refusing lines whose time, field or outcome do not fit.
 */
#include "dutylogformat.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringList>

namespace corvane::dutylogformat {

namespace {
const QString Dash = QStringLiteral("-");

// An empty text and a text that is "-" must read back differently, so the first becomes "-" and
// the second "\-".
QString column(const QString &text)
{
    if (text.isEmpty())
        return Dash;
    if (text == Dash)
        return QStringLiteral("\\-");
    return escapeText(text);
}

// Only a bare dash means empty; "\-" goes to unescapeText and comes back as "-".
QString uncolumn(QStringView text)
{
    if (text == Dash)
        return {};
    return unescapeText(text);
}

int hexValue(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}
} // namespace

QString folderName()
{
    return QStringLiteral("log");
}

QString fileName(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".tsv");
}

QString filePath(const QString &dataDir, const QDate &date)
{
    return QDir(dataDir).filePath(folderName() + u'/' + fileName(date));
}

QDate dateOfFileName(const QString &name)
{
    // Ten characters of date plus ".tsv" make 14, as in "2026-12-14.tsv".
    if (name.size() != 14 || !name.endsWith(QLatin1String(".tsv")))
        return {};
    return QDate::fromString(name.left(10), QStringLiteral("yyyy-MM-dd"));
}

QString escapeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            // Other control characters get two lowercase hex digits: 0x01 is written "\x01", 0x7f
            // "\x7f".
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

QString unescapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QChar c = text[k];
        if (c != u'\\' || k + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[k + 1];
        switch (next.unicode()) {
        case u'\\':
            out += u'\\';
            ++k;
            break;
        case u't':
            out += u'\t';
            ++k;
            break;
        case u'n':
            out += u'\n';
            ++k;
            break;
        case u'r':
            out += u'\r';
            ++k;
            break;
        case u'-':
            out += u'-';
            ++k;
            break;
        case u'x':
            // Two hex digits must follow: "\x41" becomes "A" and skips three characters, while
            // "\x4" at the end or "\xzz" keeps the backslash and the rest is copied as it stands.
            if (k + 3 < text.size() && hexValue(text[k + 2]) >= 0 && hexValue(text[k + 3]) >= 0) {
                out += QChar(hexValue(text[k + 2]) * 16 + hexValue(text[k + 3]));
                k += 3;
            } else {
                out += c;
            }
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray formatLine(const DutyEntry &entry)
{
    // Only local wall-clock time is written; the date is carried by the file name.
    const QTime time = entry.when.toLocalTime().time();
    // NoField is written "-", so an absent field stays distinct from field 0.
    const QString field = entry.field == DutyEntry::NoField ? Dash : QString::number(entry.field);
    const QString line = time.toString(QStringLiteral("HH:mm:ss.zzz")) + u'\t' + field + u'\t'
        + column(entry.role) + u'\t' + column(entry.file) + u'\t' + outcomeName(entry.outcome) + u'\t'
        + escapeText(entry.detail) + u'\n';
    return line.toUtf8();
}

std::optional<Line> parseLine(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const QList<QStringView> columns = QStringView(text).split(u'\t');
    // The detail column may be missing at the end of an older or hand-made
    // line; the other five must be there.
    if (columns.size() < 5 || columns.size() > 6)
        return std::nullopt;
    Line line;
    line.time = QTime::fromString(columns[0].toString(), QStringLiteral("HH:mm:ss.zzz"));
    // The time must be exactly twelve characters, as in "06:30:00.002".
    if (!line.time.isValid() || columns[0].size() != 12)
        return std::nullopt;
    if (columns[1] != Dash) {
        bool ok = false;
        line.field = columns[1].toInt(&ok);
        // A field is 0 to 54 in at most two characters: "7" and "54" pass, while "007" or "55"
        // rejects the whole line.
        if (!ok || line.field < 0 || line.field > 54 || columns[1].size() > 2)
            return std::nullopt;
    }
    line.role = uncolumn(columns[2]);
    line.file = uncolumn(columns[3]);
    line.outcome = columns[4].toString();
    // The outcome is kept as written, unknown names included; only an empty one is refused.
    if (line.outcome.isEmpty())
        return std::nullopt;
    if (columns.size() == 6)
        line.detail = unescapeText(columns[5]);
    return line;
}

} // namespace corvane::dutylogformat
