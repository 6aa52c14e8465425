#include "mediapath.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace corvane {

namespace {

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

// `path` (absolute and clean) with every component that is missing replaced
// by the name in its folder that equals it ignoring letter case; the
// smallest such name when there are several, so the choice never changes
// between runs. Empty when some component has no such name.
QString findIgnoringCase(const QString &path)
{
    QString current = QStringLiteral("/");
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        QString next = joinPath(current, part);
        if (!QFileInfo::exists(next)) {
            const QStringList names = QDir(current).entryList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
            QString match;
            for (const QString &name : names) {
                if (name.compare(part, Qt::CaseInsensitive) == 0 && (match.isNull() || name < match))
                    match = name;
            }
            if (match.isNull())
                return {};
            next = joinPath(current, match);
        }
        current = next;
    }
    return current;
}

// The components of `path` below a root: "." dropped, ".." taking back the
// component before it and never climbing above the root.
QString pathBelowRoot(const QString &path)
{
    QStringList kept;
    for (const QString &part : path.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (part != QLatin1String("."))
            kept.append(part);
    }
    return kept.join(u'/');
}

MediaLocation localFile(const QString &path, QChar drive)
{
    MediaLocation result;
    result.kind = MediaLocation::Kind::LocalFile;
    result.location = path;
    result.drive = drive;
    if (QFileInfo::exists(path)) {
        result.exists = true;
        return result;
    }
    const QString found = findIgnoringCase(path);
    if (!found.isEmpty() && QFileInfo::exists(found)) {
        result.location = found;
        result.exists = true;
        result.caseDiffers = true;
    }
    return result;
}

} // namespace

bool isMediaUrl(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1String("://"));
    if (colon < 2 || !text.at(0).isLetter())
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = text.at(i);
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'+' && c != u'-' && c != u'.')
            return false;
    }
    return true;
}

bool isNetworkPath(const QString &text)
{
    return text.startsWith(QLatin1String("\\\\"));
}

QString networkShare(const QString &text)
{
    if (!isNetworkPath(text))
        return {};
    QString path = text.mid(2);
    path.replace(u'\\', u'/');
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return QStringLiteral("//") + parts.mid(0, 2).join(u'/');
}

MediaLocation resolveMediaPath(const QString &text, const QString &baseFolder, const QString &dataFolder)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (isMediaUrl(trimmed)) {
        const QUrl url(trimmed);
        if (url.isLocalFile())
            return localFile(QDir::cleanPath(url.toLocalFile()), QChar());
        MediaLocation result;
        result.kind = MediaLocation::Kind::Url;
        result.location = trimmed;
        return result;
    }
    if (isNetworkPath(trimmed)) {
        MediaLocation result;
        result.kind = MediaLocation::Kind::NetworkPath;
        result.location = trimmed;
        return result;
    }

    QString path = trimmed;
    path.replace(u'\\', u'/');
    if (path.size() >= 2 && path.at(1) == u':' && path.at(0).unicode() < 128 && path.at(0).isLetter()) {
        // "D:\a\b", "d:/a/b" and "D:a" all lie on drive D. The rest is
        // cleaned as a path from the drive's root, so ".." never climbs out
        // of the drive folder, as it never climbed above D:\.
        const QChar drive = path.at(0).toUpper();
        const QString rest = pathBelowRoot(path.mid(2));
        return localFile(QDir::cleanPath(joinPath(joinPath(dataFolder, drive), rest)), drive);
    }
    if (QDir::isAbsolutePath(path))
        return localFile(QDir::cleanPath(path), QChar());
    return localFile(QDir::cleanPath(joinPath(baseFolder, path)), QChar());
}

} // namespace corvane
