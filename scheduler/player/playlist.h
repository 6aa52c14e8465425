#pragma once

#include "filereader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QList>
#include <QString>
#include <QStringList>

namespace corvane {

// M3U playlists as the player reads them. Qt Multimedia plays no playlist
// file itself, so the player expands one into its entries and plays those in
// turn.

// True for names ending in .m3u or .m3u8, in any letter case.
bool isPlaylistName(const QString &name);

// The text of a playlist file: UTF-16 (little or big endian) when it starts
// with that byte-order mark, as Windows' "Unicode" text files do; UTF-8 (a
// byte-order mark is dropped) when the bytes are valid UTF-8; otherwise GBK,
// the code page of playlists written on Chinese Windows.
QString decodePlaylistText(QByteArrayView bytes);

// One entry line of a playlist: its number in the file (from 1) and its
// text, trimmed, as written.
struct PlaylistLine
{
    int number = 0;
    QString text;

    friend bool operator==(const PlaylistLine &, const PlaylistLine &) = default;
};

// The entry lines of a playlist in file order. CR LF, LF and a lone CR each
// end a line; blank lines and lines starting with '#' (comments, #EXTM3U,
// #EXTINF) are skipped.
QList<PlaylistLine> playlistLines(QByteArrayView bytes);

// The entries of a playlist in file order, each resolved as resolveMediaPath
// does (mediapath.h): a relative entry counts from `folder` (the playlist's
// own folder), a drive path "D:\..." from `dataFolder`, backslashes separate
// folders and letter case is ignored where the exact name is missing. A
// local entry becomes an absolute, clean path (where it was found, else
// where it points); URLs (http: ...) and network paths are kept as written.
QStringList parsePlaylist(QByteArrayView bytes, const QString &folder,
                          const QString &dataFolder = QDir::currentPath());

// A playlist is a short text: a larger file is refused unread. A link to
// an endless file (/dev/zero) or a huge file named like a playlist must not
// fill memory, nor the duty log with its "entries".
inline constexpr qint64 MaxPlaylistSize = 1024 * 1024;

// The bytes of the playlist at `path`, read as field files are read
// (readSmallFile): the file's type decides first, so a FIFO, a device, a
// socket or a folder named like a playlist fails at once with its kind as
// the reason ("not a regular file but a FIFO (named pipe)"), nothing blocks
// on an open or a read, and a file larger than MaxPlaylistSize fails as
// "too large".
ReadResult readPlaylistBytes(const QString &path);

// What reading a playlist gave: its entries, or that it is missing, or why
// it could not be read. Read with no entries is an empty playlist.
struct PlaylistContents
{
    ReadResult::Status status = ReadResult::Missing;
    QStringList entries;
    // Failed: why, as readPlaylistBytes says it.
    QString reason;

    bool ok() const { return status == ReadResult::Read; }
};

// Reads (readPlaylistBytes) and parses the playlist at `path`. `dataFolder`
// is where drive folders are: by default the current directory, where the
// programs run in their data folder.
PlaylistContents readPlaylist(const QString &path, const QString &dataFolder = QDir::currentPath());

// True when an entry of parsePlaylist is a URL to hand on as it is, not a
// local path.
bool isRemoteEntry(const QString &entry);

} // namespace corvane
