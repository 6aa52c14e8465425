#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <sys/types.h>

namespace corvane {

// The small POSIX layer under every file this system writes or reads by
// descriptor: who closes a descriptor, how all bytes get written, and how a
// folder is synced. Failures come back as the errno, for errorText() to
// name.

// Owns one open file descriptor and closes it when it goes, whichever way
// the code leaves. Moves, never copies; a moved-from owner holds nothing.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) noexcept
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor &&other) noexcept
        : m_fd(other.release())
    {
    }
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(other.release());
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return isOpen(); }

    // Gives the descriptor up without closing it.
    int release() noexcept;
    // Closes the descriptor held (its outcome unchecked) and holds `fd`.
    void reset(int fd = -1) noexcept;
    // Closes the descriptor now: 0, or the errno of a close that failed (a
    // delayed write error of a network file system, say). Linux frees the
    // descriptor even when close() is interrupted, so EINTR counts as
    // closed and it is never closed twice. Closing nothing is 0.
    [[nodiscard]] int close() noexcept;

private:
    int m_fd = -1;
};

// open(2), again while a signal interrupts it. An empty owner on failure,
// errno telling why.
FileDescriptor openFile(const QByteArray &path, int flags, mode_t mode = 0);

// Writes all of `bytes` at `offset` of `fd` with pwrite(2): again after a
// signal, on from where a short write stopped, until all is written or a
// write fails. 0, or the errno of the failure (EIO for a write that wrote
// nothing). `written`, when given, gets how many bytes went out, on failure
// too (a full disk takes what fits before it says ENOSPC).
[[nodiscard]] int writeAllAt(int fd, QByteArrayView bytes, qint64 offset, qint64 *written = nullptr);

// Makes the entries of `folder` (a rename, a new file) last through a
// power cut: fsync(2) of the folder itself. 0, or the errno of what failed
// (opening the folder, or the sync). A file system that cannot sync a
// folder (EINVAL) has nothing more to do: 0.
[[nodiscard]] int syncFolder(const QByteArray &folder);
[[nodiscard]] int syncFolder(const QString &folder);

} // namespace corvane
