#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace corvane {

// M3U playlists as the player reads them. Qt Multimedia plays no playlist
// file itself, so the player expands one into its entries and plays those in
// turn.

// True for names ending in .m3u or .m3u8, in any letter case.
bool isPlaylistName(const QString &name);

// The text of a playlist file: UTF-8 (a byte-order mark is dropped) when the
// bytes are valid UTF-8, otherwise GBK, the code page of playlists written on
// Chinese Windows.
QString decodePlaylistText(QByteArrayView bytes);

// The entries of a playlist in file order. Lines are trimmed; blank lines and
// lines starting with '#' (comments, #EXTM3U, #EXTINF) are skipped. A
// relative entry is resolved against `folder` (the playlist's own folder);
// backslashes count as folder separators, as in playlists made on Windows.
// A file: URL becomes its local path; other URLs (http: ...) are kept as
// written. The result holds absolute, cleaned paths and URLs.
QStringList parsePlaylist(QByteArrayView bytes, const QString &folder);

// Reads and parses the playlist at `path`. *ok, when given, is false when the
// file cannot be read (an empty list then means that, not an empty file).
QStringList readPlaylist(const QString &path, bool *ok = nullptr);

// True when an entry of parsePlaylist is a URL to hand on as it is, not a
// local path.
bool isRemoteEntry(const QString &entry);

} // namespace corvane
