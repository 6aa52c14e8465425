#include "fieldfile.h"

#include "filereader.h"
#include "gbk.h"
#include "rtfreader.h"

#include <QStringDecoder>

namespace corvane {

namespace {

// The document around the text. Font 2 is SimSun, its name in GBK bytes;
// the two \* groups are the line-breaking rules for Chinese punctuation.
constexpr char Header[] =
    R"rtf({\rtf1\ansi\ansicpg936\deff0\deftab720{\fonttbl{\f0\fswiss MS Sans Serif;}{\f1\froman\fcharset2 Symbol;}{\f2\fnil\fcharset134 \'cb\'ce\'cc\'e5;}})rtf"
    "\r\n"
    R"rtf({\colortbl\red0\green0\blue0;})rtf"
    "\r\n"
    R"rtf(\deflang2052\horzdoc)rtf"
    R"rtf({\*\fchars !),.:\'3b?\}]\'a1\'a2\'a1\'a3\'a1\'a4\'a1\'a5\'a1\'a6\'a1\'a7\'a1\'a8\'a1\'a9\'a1\'aa\'a1\'ab\'a1\'ac\'a1\'ad\'a1\'af\'a1\'b1\'a1\'b3\'a1\'b5\'a1\'b7\'a1\'b9\'a1\'bb\'a1\'bd\'a1\'bf\'a1\'c3\'a3\'a1\'a3\'a2\'a3\'a7\'a3\'a9\'a3\'ac\'a3\'ae\'a3\'ba\'a3\'bb\'a3\'bf\'a3\'dd\'a3\'e0})rtf"
    R"rtf({\*\lchars ([\{\'a1\'ae\'a1\'b0\'a1\'b2\'a1\'b4\'a1\'b6\'a1\'b8\'a1\'ba\'a1\'bc\'a1\'be\'a3\'a8\'a3\'db\'a3\'fb\'a3\'ae\'a1\'a4})rtf"
    R"rtf(\pard\plain\f2\fs18 )rtf";

constexpr char Trailer[] = "\r\n\\par }\r\n";

void appendHexByte(QByteArray &out, unsigned char byte)
{
    static constexpr char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

// Escapes the text for the body line. Printable ASCII stands as itself (with
// \, { and } escaped); every other character is written as its GBK bytes in
// \'hh escapes, or, when GBK cannot hold it exactly, as \uN (signed 16-bit,
// one escape per UTF-16 unit) with the fallback '?'.
QByteArray escapeText(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() * 8);
    gbk::CharacterEncoder encoder;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            if (c == '\\' || c == '{' || c == '}') {
                out += '\\';
                out += char(c);
            } else if (c >= 0x20 && c < 0x7f) {
                out += char(c);
            } else {
                appendHexByte(out, static_cast<unsigned char>(c));
            }
            continue;
        }

        const qsizetype length = (QChar::isHighSurrogate(c) && i + 1 < text.size()
                                  && text[i + 1].isLowSurrogate())
                                     ? 2
                                     : 1;
        const QStringView character = text.sliced(i, length);
        const std::optional<QByteArray> bytes = encoder.encode(character);
        if (bytes) {
            for (const char byte : *bytes)
                appendHexByte(out, static_cast<unsigned char>(byte));
        } else {
            for (const QChar unit : character) {
                out += "\\u";
                out += QByteArray::number(static_cast<qint16>(unit.unicode()));
                out += '?';
            }
        }
        i += length - 1;
    }
    return out;
}

// UTF-16 from a file may hold half a surrogate pair; it is no character.
void replaceLoneSurrogates(QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
}

// A text file typed by hand: UTF-8 with a BOM or when valid, UTF-16 with a
// BOM, else GBK. One trailing line end is the editor's, not the text's.
QString plainText(QByteArrayView bytes)
{
    QString text;
    if (bytes.startsWith("\xef\xbb\xbf")) {
        text = QString::fromUtf8(bytes.sliced(3));
    } else if (bytes.startsWith("\xff\xfe")) {
        QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes.sliced(2));
        replaceLoneSurrogates(text);
    } else if (bytes.startsWith("\xfe\xff")) {
        QStringDecoder decoder(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
        text = decoder.decode(bytes.sliced(2));
        replaceLoneSurrogates(text);
    } else {
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError())
            text = gbk::decode(bytes);
    }
    if (text.endsWith(u"\r\n"))
        text.chop(2);
    else if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// An RTF document an editor saved "as Unicode" (UTF-8 or UTF-16 with a byte
// order mark): its source as RTF bytes again, or nullopt when the text
// behind the mark is no RTF. RTF is ASCII; a character beyond it that the
// editor turned into Unicode (such as a raw GBK byte pair it read as
// Chinese) becomes a \uN escape, which keeps every character.
std::optional<QByteArray> rtfBehindByteOrderMark(QByteArrayView bytes)
{
    QString source;
    if (bytes.startsWith("\xef\xbb\xbf")) {
        source = QString::fromUtf8(bytes.sliced(3));
    } else if (bytes.startsWith("\xff\xfe") || bytes.startsWith("\xfe\xff")) {
        QStringDecoder decoder(bytes.startsWith("\xff\xfe") ? QStringConverter::Utf16LE
                                                            : QStringConverter::Utf16BE,
                               QStringConverter::Flag::Stateless);
        source = decoder.decode(bytes.sliced(2));
    } else {
        return std::nullopt;
    }
    if (!source.startsWith(u"{\\rtf"))
        return std::nullopt;
    QByteArray rtf;
    rtf.reserve(source.size());
    for (const QChar c : std::as_const(source)) {
        if (c.unicode() < 0x80) {
            rtf += char(c.unicode());
        } else {
            rtf += "\\u";
            rtf += QByteArray::number(static_cast<qint16>(c.unicode()));
            rtf += '?';
        }
    }
    return rtf;
}

} // namespace

QByteArray FieldFile::toRtf(const QString &text)
{
    QByteArray document(Header);
    document += escapeText(text);
    document += Trailer;
    return document;
}

bool FieldFile::isRtf(QByteArrayView bytes)
{
    return bytes.startsWith("{\\rtf");
}

std::optional<QString> FieldFile::parse(const QByteArray &bytes)
{
    if (bytes.size() > MaxSize)
        return std::nullopt;
    if (isRtf(bytes))
        return rtf::extractText(bytes).text;
    if (const std::optional<QByteArray> rtf = rtfBehindByteOrderMark(bytes))
        return rtf::extractText(*rtf).text;
    return plainText(bytes);
}

std::optional<QString> FieldFile::read(QIODevice &device)
{
    if (!device.isOpen() || !device.isReadable())
        return std::nullopt;
    QByteArray bytes;
    while (bytes.size() <= MaxSize) {
        const QByteArray chunk = device.read(MaxSize + 1 - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (bytes.size() > MaxSize)
        return std::nullopt;
    return parse(bytes);
}

std::optional<QString> FieldFile::load(const QString &path)
{
    LoadResult result = examine(path);
    if (result.status != LoadResult::Loaded)
        return std::nullopt;
    return std::move(result.text);
}

FieldFile::LoadResult FieldFile::examine(const QString &path)
{
    LoadResult result;
    const ReadResult file = readSmallFile(path, MaxSize);
    if (file.status == ReadResult::Missing)
        return result;
    result.status = LoadResult::Unreadable;
    if (file.status == ReadResult::Failed) {
        result.reason = file.reason;
        return result;
    }
    std::optional<QString> text = parse(file.bytes);
    if (!text) {
        result.reason = QStringLiteral("not a readable field file (a damaged or cut-short RTF document)");
        return result;
    }
    result.status = LoadResult::Loaded;
    result.text = std::move(*text);
    return result;
}

WriteResult FieldFile::save(const QString &path, const QString &text, std::optional<mode_t> mode)
{
    FileWriter writer;
    if (WriteResult staged = stage(writer, path, text, mode); !staged)
        return staged;
    return writer.commit();
}

WriteResult FieldFile::stage(FileWriter &writer, const QString &path, const QString &text,
                             std::optional<mode_t> mode)
{
    const QByteArray document = toRtf(text);
    // A document that load() would refuse is not written at all.
    if (document.size() > MaxSize) {
        return WriteResult::failure(path, QStringLiteral("the text is too long for a field file (over %1 bytes)")
                                              .arg(MaxSize));
    }
    writer.add(path, document, mode);
    return {};
}

} // namespace corvane
