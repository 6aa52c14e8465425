/*
 * Recognises M3U playlists, decodes their bytes to text, splits the text into numbered entry lines
 * and resolves each line the way a media path field is resolved. readPlaylist joins these steps:
 * readPlaylistBytes reads the file with a size limit, and only a successful read is decoded, split
 * (playlistLines) and resolved (parsePlaylist).
 */
#include "playlist.h"

#include "gbk.h"
#include "mediapath.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace corvane {

// Ignores letter case, so "A.M3U" counts as a playlist but "a.m3u.bak" does not.
bool isPlaylistName(const QString &name)
{
    return name.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

QString decodePlaylistText(QByteArrayView bytes)
{
    static constexpr char utf16le[] = "\xFF\xFE";
    static constexpr char utf16be[] = "\xFE\xFF";
    static constexpr char utf8[] = "\xEF\xBB\xBF";
    // A UTF-16 byte order mark picks that decoder and is dropped, and a UTF-8 mark is only
    // dropped. Text without a mark is tried as strict UTF-8 first.
    if (bytes.startsWith(QByteArrayView(utf16le, 2)))
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.sliced(2));
    if (bytes.startsWith(QByteArrayView(utf16be, 2)))
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.sliced(2));
    if (bytes.startsWith(QByteArrayView(utf8, 3)))
        bytes = bytes.sliced(3);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    // Any invalid UTF-8 sequence sends the whole text to GBK instead.
    if (!decoder.hasError())
        return text;
    return gbk::decode(bytes);
}

QList<PlaylistLine> playlistLines(QByteArrayView bytes)
{
    const QString text = decodePlaylistText(bytes);
    QList<PlaylistLine> lines;
    int number = 1;
    qsizetype start = 0;
    const qsizetype size = text.size();
    // Runs to i == size, so a last line with no line end still counts.
    for (qsizetype i = 0; i <= size; ++i) {
        const bool end = i == size;
        const QChar c = end ? QChar() : text.at(i);
        if (!end && c != u'\n' && c != u'\r')
            continue;
        const QStringView line = QStringView(text).sliced(start, i - start).trimmed();
        // Blank lines and "#" lines are skipped, but the numbering still counts them, so each
        // number matches the line in the file.
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines.append({number, line.toString()});
        if (!end && c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
            ++i; // CR LF is one line end
        start = i + 1;
        ++number;
    }
    return lines;
}

QStringList parsePlaylist(QByteArrayView bytes, const QString &folder, const QString &dataFolder)
{
    // Relative entries count from the playlist's own folder and drive paths from the data folder.
    // An entry that is not there still gives the path where it would have to be.
    const QString base = QDir(folder).absolutePath();
    QStringList entries;
    for (const PlaylistLine &line : playlistLines(bytes))
        entries << resolveMediaPath(line.text, base, dataFolder).location;
    return entries;
}

ReadResult readPlaylistBytes(const QString &path)
{
    ReadResult result = readSmallFile(path, MaxPlaylistSize);
    // The limit in MiB comes from integer division.
    if (result.tooLarge)
        result.reason = QStringLiteral("too large for a playlist: more than %1 MiB").arg(MaxPlaylistSize / (1024 * 1024));
    return result;
}

PlaylistContents readPlaylist(const QString &path, const QString &dataFolder)
{
    const ReadResult file = readPlaylistBytes(path);
    PlaylistContents contents;
    contents.status = file.status;
    contents.reason = file.reason;
    // A missing or failed read leaves the entries empty; its status and reason tell why.
    if (file.ok())
        contents.entries = parsePlaylist(file.bytes, QFileInfo(path).absolutePath(), dataFolder);
    return contents;
}

bool isRemoteEntry(const QString &entry)
{
    return isMediaUrl(entry);
}

} // namespace corvane
