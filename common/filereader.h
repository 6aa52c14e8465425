#pragma once

#include <QByteArray>
#include <QString>

namespace corvane {

// The outcome of reading a small file: its bytes, or that it is missing, or
// why it could not be read.
struct ReadResult
{
    enum Status {
        Read,
        Missing, // nothing by that name (or a folder on the way is missing)
        Failed,
    };
    Status status = Missing;
    QByteArray bytes;   // Read: the whole file
    QString reason;     // Failed: why, in plain words ("not a regular file but a FIFO (named pipe)")
    bool tooLarge = false; // Failed: the file is larger than the reader takes

    bool ok() const { return status == Read; }
};

// Reads a whole regular file of at most `maxSize` bytes, and never blocks:
// a FIFO, a device, a folder or a socket in place of the file (or a
// symbolic link to one) is refused by its type before it is opened, and
// the file is opened non-blocking and checked again on the opened
// descriptor, so nothing swapped in between is read either. A symbolic
// link to a regular file is read through; a link to nothing fails.
ReadResult readSmallFile(const QString &path, qint64 maxSize);

} // namespace corvane
