#include "heartbeat.h"

#include "fileerror.h"
#include "posixfile.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

Heartbeat::Heartbeat(const QString &dir, const QString &program, std::chrono::milliseconds interval)
    : m_path(QDir(dir).filePath(QStringLiteral(".%1.heartbeat").arg(program)))
    , m_encodedPath(QFile::encodeName(m_path))
{
    beat();
    m_timer.setInterval(interval);
    m_timer.callOnTimeout([this] { beat(); });
    m_timer.start();
}

bool Heartbeat::beat()
{
    // By name, without opening the file: the time of a file that is already
    // there is set whatever its type. A symbolic link of that name gets its
    // own time, as the launcher reads it.
    int result = ::utimensat(AT_FDCWD, m_encodedPath.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
    if (result != 0 && errno == ENOENT) {
        // A new file's time is now. O_EXCL: something that appeared in the
        // meantime is neither opened nor replaced, only given the time.
        if (FileDescriptor made = openFile(m_encodedPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644)) {
            result = 0;
        } else if (errno == EEXIST) {
            result = ::utimensat(AT_FDCWD, m_encodedPath.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
        }
    }
    if (result == 0) {
        m_error.clear();
        return true;
    }
    const bool firstFailure = m_error.isEmpty();
    m_error = errorText(errno);
    if (firstFailure) {
        qWarning("Cannot update %s (%s): a launcher that watches it may take this program for hung.",
                 qPrintable(m_path), qPrintable(m_error));
    }
    return false;
}

} // namespace corvane
