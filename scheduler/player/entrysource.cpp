/*
 * Turns an entry into what a backend is handed, and stamps a local file so a later check can tell
 * whether it was rewritten or replaced. lookUpEntry lets remote URLs through, refuses network
 * paths, missing files, non-regular files and nested playlists, and gives only a regular local
 * file its path, stamp and URL; isUnchanged compares a fresh stamp with that one.
 */
#include "entrysource.h"

#include "fileerror.h"
#include "mediapath.h"
#include "playlist.h"

#include <QFile>

#include <sys/stat.h>

namespace corvane {

namespace {

bool statFile(const QString &path, struct stat *info)
{
    return ::stat(QFile::encodeName(path).constData(), info) == 0;
}

FileStamp stampOf(const struct stat &info)
{
    // Seconds and nanoseconds folded into one count: tv_sec 2, tv_nsec 5 gives 2000000005.
    auto ns = [](const timespec &t) { return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec; };
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size), ns(info.st_mtim),
            ns(info.st_ctim)};
}

} // namespace

FileStamp FileStamp::of(const QString &path)
{
    struct stat info = {};
    return statFile(path, &info) ? stampOf(info) : FileStamp{};
}

bool EntrySource::isUnchanged() const
{
    // A deleted file gives an invalid stamp, which differs from the valid one taken at lookup, so
    // it counts as changed.
    return file.isEmpty() || FileStamp::of(file) == stamp;
}

EntrySource lookUpEntry(const QString &entry)
{
    EntrySource source;
    if (isRemoteEntry(entry)) {
        source.url = QUrl(entry);
        return source;
    }
    if (isNetworkPath(entry)) {
        source.problem = QStringLiteral("a network path: mount the share and link it as a drive folder "
                                        "(corvanectl check says how)");
        return source;
    }
    struct stat info = {};
    if (!statFile(entry, &info)) {
        source.problem = QStringLiteral("no such file");
        source.missing = true;
        return source;
    }
    // Only a regular file is handed on: the media framework would open a
    // FIFO and wait for a writer for ever, or read a device without end.
    if (!S_ISREG(info.st_mode)) {
        source.problem = QStringLiteral("not a regular file but %1").arg(fileTypeText(info.st_mode));
        return source;
    }
    if (isPlaylistName(entry)) {
        source.problem = QStringLiteral("a playlist inside a playlist is not played");
        return source;
    }
    source.file = entry;
    // Taken from the same stat that passed the type check, so the stamp describes the file that
    // was checked.
    source.stamp = stampOf(info);
    source.url = QUrl::fromLocalFile(entry);
    return source;
}

} // namespace corvane
