#include "filereader.h"

#include "fileerror.h"
#include "posixfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

ReadResult failed(const QString &reason)
{
    ReadResult result;
    result.status = ReadResult::Failed;
    result.reason = reason;
    return result;
}

ReadResult failedWithError(int error)
{
    if (error == ENOENT || error == ENOTDIR)
        return {};
    return failed(errorText(error));
}

QString notRegular(mode_t mode)
{
    return QStringLiteral("not a regular file but %1").arg(fileTypeText(mode));
}

ReadResult tooLarge(qint64 maxSize)
{
    ReadResult result = failed(QStringLiteral("larger than %1 bytes").arg(maxSize));
    result.tooLarge = true;
    return result;
}

} // namespace

ReadResult readSmallFile(const QString &path, qint64 maxSize)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return {};

    // The type decides before anything is opened: opening a FIFO for
    // reading waits for a writer, and opening a device can act on it.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int error = errno;
        struct stat link {};
        if (error == ENOENT && ::lstat(name.constData(), &link) == 0)
            return failed(QStringLiteral("a symbolic link to a file that does not exist"));
        return failedWithError(error);
    }
    if (!S_ISREG(st.st_mode))
        return failed(notRegular(st.st_mode));
    if (st.st_size > maxSize)
        return tooLarge(maxSize);

    const FileDescriptor file = openFile(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!file)
        return failedWithError(errno);
    const int fd = file.get();

    // The file may have been replaced since the first look: what counts is
    // what was opened.
    if (::fstat(fd, &st) != 0)
        return failed(errorText(errno));
    if (!S_ISREG(st.st_mode))
        return failed(notRegular(st.st_mode));

    // Read to the end rather than trusting the size: the file may grow.
    ReadResult result;
    result.status = ReadResult::Read;
    result.bytes.reserve(qMin<qint64>(st.st_size, maxSize) + 1);
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failed(errorText(errno));
        }
        if (n == 0)
            break;
        result.bytes.append(buffer, n);
        if (result.bytes.size() > maxSize)
            return tooLarge(maxSize);
    }
    return result;
}

} // namespace corvane
