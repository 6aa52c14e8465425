#include "playlist.h"

#include "gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QUrl>

namespace corvane {

namespace {

// A scheme of two letters or more followed by "://"; "C:\..." is a drive.
bool hasUrlScheme(const QString &entry)
{
    const qsizetype colon = entry.indexOf(QLatin1String("://"));
    if (colon < 2)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = entry.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return entry.at(0).isLetter();
}

} // namespace

bool isPlaylistName(const QString &name)
{
    return name.endsWith(QLatin1String(".m3u"), Qt::CaseInsensitive)
           || name.endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

QString decodePlaylistText(QByteArrayView bytes)
{
    static constexpr char bom[] = "\xEF\xBB\xBF";
    if (bytes.startsWith(QByteArrayView(bom, 3)))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return gbk::decode(bytes);
}

bool isRemoteEntry(const QString &entry)
{
    return hasUrlScheme(entry);
}

QStringList parsePlaylist(QByteArrayView bytes, const QString &folder)
{
    QString text = decodePlaylistText(bytes);
    text.replace(u'\r', u'\n'); // CR LF, LF and lone CR all end a line
    const QDir base(folder);
    QStringList entries;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        QString entry = line.toString();
        if (hasUrlScheme(entry)) {
            const QUrl url(entry);
            if (url.isLocalFile())
                entries << QDir::cleanPath(url.toLocalFile());
            else
                entries << entry;
            continue;
        }
        entry.replace(u'\\', u'/');
        entries << QDir::cleanPath(QDir::isAbsolutePath(entry) ? entry : base.absoluteFilePath(entry));
    }
    return entries;
}

QStringList readPlaylist(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    if (!opened)
        return {};
    // A playlist is a short text; a huge file here is no playlist.
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    return parsePlaylist(bytes, QFileInfo(path).absolutePath());
}

} // namespace corvane
