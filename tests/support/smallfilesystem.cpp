/*
 * Gives a test its own folder on the small file system named by CORVANE_SMALL_FS, and can use up
 * that file system's free space with a filler file. The constructor picks unique names under the
 * root for the folder and the filler. fill writes the filler until the file system refuses more,
 * then trims it to leave the space asked for. unfill and the destructor delete the filler, and the
 * destructor also deletes the folder. With no root set, both paths stay empty and fill returns
 * false.
 */
#include "smallfilesystem.h"

#include <QDir>
#include <QUuid>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace corvane::testsupport {

namespace {

QString smallFsRoot()
{
    return qEnvironmentVariable("CORVANE_SMALL_FS");
}

} // namespace

QString SmallFileSystem::problem()
{
    const QString root = smallFsRoot();
    if (root.isEmpty()) {
        return QStringLiteral("No small file system: register the test with SMALL_FS, or run it "
                              "as tools/with-small-fs.sh SIZE_KIB TEST (needs root).");
    }
    if (!QFileInfo(root).isDir())
        return QStringLiteral("CORVANE_SMALL_FS=%1 is not a folder.").arg(root);
    return {};
}

SmallFileSystem::SmallFileSystem()
    : m_root(smallFsRoot())
{
    if (m_root.isEmpty())
        return;
    // Random UUIDs keep the folders and fillers of several objects on the same root apart.
    m_dir = m_root + QStringLiteral("/case-") + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(m_dir);
    m_filler = m_root + QStringLiteral("/.filler-") + QUuid::createUuid().toString(QUuid::Id128);
}

SmallFileSystem::~SmallFileSystem()
{
    unfill();
    if (!m_dir.isEmpty())
        QDir(m_dir).removeRecursively();
}

bool SmallFileSystem::fill(qint64 leaveBytes)
{
    if (m_root.isEmpty())
        return false;
    // Removing any earlier filler first means a second fill measures the space from scratch.
    unfill();
    const QByteArray name = QFile::encodeName(m_filler);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::vector<char> block(64 * 1024, 'x');
    qint64 written = 0;
    // Writes 64 KiB blocks until a write returns 0 or fails with anything but EINTR.
    for (;;) {
        const ssize_t n = ::write(fd, block.data(), block.size());
        if (n > 0) {
            written += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // ENOSPC: the file system is full
    }
    // A short last write may leave a part page: fill it up byte-wise so
    // nothing at all is free.
    while (::write(fd, block.data(), 1) == 1)
        ++written;
    const long page = ::sysconf(_SC_PAGESIZE);
    // The space given back is rounded up to whole pages. With 4096-byte pages, leaveBytes = 5000
    // gives 8192, so the filler shrinks by 8192 bytes, but never below 0.
    if (leaveBytes > 0) {
        const qint64 give = (leaveBytes + page - 1) / page * page;
        written = qMax<qint64>(0, written - give);
        // On failure the filler stays on disk, full size, until unfill or the destructor removes
        // it.
        if (::ftruncate(fd, written) != 0) {
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

void SmallFileSystem::unfill()
{
    if (!m_filler.isEmpty())
        QFile::remove(m_filler);
}

qint64 SmallFileSystem::freeBytes() const
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(m_root).constData(), &st) != 0)
        return -1;
    // Available blocks times the fragment size. The result is -1 when statvfs fails, as it does
    // for an empty root.
    return static_cast<qint64>(st.f_bavail) * static_cast<qint64>(st.f_frsize);
}

} // namespace corvane::testsupport
