/*
 * Implements the descriptor owner and the POSIX helpers that retry. openFile() retries open() on
 * EINTR and hands the result to a FileDescriptor, writeAllAt() loops pwrite() until every byte is
 * out, and syncFolder() opens a folder through openFile() and fsyncs it. Failures come back as
 * errno values.
 */
#include "posixfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

int FileDescriptor::release() noexcept
{
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

void FileDescriptor::reset(int fd) noexcept
{
    // Resetting to the descriptor already held must not close it, or the owner would keep a number
    // that is closed.
    if (m_fd >= 0 && m_fd != fd) {
        const int saved = errno; // a caller may still want the errno of what failed
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

int FileDescriptor::close() noexcept
{
    const int fd = release();
    if (fd < 0 || ::close(fd) == 0 || errno == EINTR)
        return 0;
    return errno;
}

FileDescriptor openFile(const QByteArray &path, int flags, mode_t mode)
{
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
}

int writeAllAt(int fd, QByteArrayView bytes, qint64 offset, qint64 *written)
{
    qint64 done = 0;
    int error = 0;
    while (done < bytes.size()) {
        // The offset moves with done: a 10-byte write at offset 100 that stops after 4 goes on
        // with 6 bytes at 104.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // A write that takes nothing would make the loop spin forever, so it ends as EIO.
        if (n == 0) {
            error = EIO;
            break;
        }
        done += n;
    }
    if (written)
        *written = done;
    return error;
}

int syncFolder(const QByteArray &folder)
{
    const FileDescriptor dir = openFile(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!dir)
        return errno;
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

int syncFolder(const QString &folder)
{
    return syncFolder(QFile::encodeName(folder));
}

} // namespace corvane
