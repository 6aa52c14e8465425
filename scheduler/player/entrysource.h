#pragma once

#include <QString>
#include <QUrl>

namespace corvane {

// What identifies the contents of a file on disk: a file written in place
// changes its size or times, one renamed over it is another file. Two
// stamps are equal only while nobody has touched the file.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = -1;
    qint64 changedNs = -1;

    bool isValid() const { return size >= 0; }
    bool operator==(const FileStamp &other) const = default;

    // The stamp of the file at `path` now; invalid when there is none.
    static FileStamp of(const QString &path);
};

// An entry (an absolute path or a URL, as the player has it after reading
// a playlist or making a bare name absolute) turned into what a backend
// plays.
struct EntrySource
{
    // What the backend is handed.
    QUrl url;
    // The local file behind it and its stamp when it was looked up; empty
    // and invalid for a remote stream.
    QString file;
    FileStamp stamp;
    // Why the entry cannot be played; empty when it can.
    QString problem;
    // The problem is that there is no file at all.
    bool missing = false;

    // True while the file is still the one that was looked up (always for
    // a remote stream).
    bool isUnchanged() const;
};

// Looks an entry up: the one place where an entry's text becomes the source
// handed to a backend. It runs on the entry's own playback thread, never on
// the clock's, so it may touch the file system and take its time.
//
// A missing file, anything but a regular file (a folder, a FIFO, a device:
// the reason names its kind), a network path (never opened: it would hang on
// an unreachable server) and a playlist named inside a playlist (a
// playlist's entries are files) give a problem and no source.
EntrySource lookUpEntry(const QString &entry);

} // namespace corvane
