#include "takefile.h"

#include "fileerror.h"
#include "posixfile.h"
#include "wavformat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

} // namespace

bool DiskResult::diskFull() const
{
    return error == ENOSPC || error == EDQUOT;
}

bool DiskResult::folderMissing() const
{
    return error == ENOENT || error == ENOTDIR;
}

bool DiskResult::folderNotWritable() const
{
    return error == EACCES || error == EPERM || error == EROFS;
}

QString DiskResult::text() const
{
    return error == 0 ? QString() : errorTextAsWritten(error);
}

bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = native(from);
    const QByteArray t = native(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // The file system cannot rename without replacing: a hard link cannot
    // replace either, and where there are no links, look first.
    if (::link(f.constData(), t.constData()) == 0) {
        ::unlink(f.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat st;
    if (::lstat(t.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

std::shared_ptr<TakeFile> TakeFile::create(const QString &target, const QDateTime &stamp, DiskResult *result)
{
    DiskResult r;
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (target.isEmpty() || info.fileName().isEmpty()) {
        r.error = EINVAL;
    } else if (QDir(folder).isRoot()) {
        r.error = EPERM;
    }
    std::shared_ptr<TakeFile> take;
    if (r.ok()) {
        // The take is made whole (locked, with its header) under a name no
        // recovery looks at, then given its name in one rename: a recovery
        // running meanwhile (a window opening) never finds it empty and
        // unlocked, as a take killed at its creation is, and never deletes it.
        static std::atomic<unsigned> counter = 0;
        QByteArray unnamed;
        FileDescriptor fd;
        for (int attempt = 0; attempt < 100 && !fd; ++attempt) {
            unnamed = native(QStringLiteral("%1/.%2~new-%3-%4")
                                 .arg(folder, info.fileName())
                                 .arg(::getpid())
                                 .arg(counter.fetch_add(1)));
            fd = openFile(unnamed, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (!fd && errno != EEXIST)
                break;
        }
        if (!fd) {
            r.error = errno;
        } else {
            ::flock(fd.get(), LOCK_EX | LOCK_NB);
            take.reset(new TakeFile(std::move(fd), QFile::decodeName(unnamed), info.absoluteFilePath(), {}));
            r = take->writeHeader(0);
            if (r.ok())
                r.error = take->giveTakeName(TakeName {info.fileName(), stamp, 1});
            if (!r.ok()) {
                ::unlink(unnamed.constData());
                take.reset();
            }
        }
    }
    if (result)
        *result = r;
    return take;
}

TakeFile::TakeFile(FileDescriptor fd, const QString &path, const QString &target, TakeName name)
    : m_fd(std::move(fd))
    , m_path(path)
    , m_target(target)
    , m_name(std::move(name))
{
}

// A take not closed on purpose stays as it is, for recovery.
TakeFile::~TakeFile() = default;

DiskResult TakeFile::writeHeader(qint64 dataBytes)
{
    return DiskResult {writeAllAt(m_fd.get(), wavHeader(dataBytes), 0)};
}

TakeFile::AppendResult TakeFile::append(QByteArrayView pcm)
{
    const qint64 total = pcm.size() - pcm.size() % WavFormat::BytesPerFrame;
    const qint64 at = WavFormat::HeaderSize + m_dataBytes;
    qint64 written = 0;
    const int error = writeAllAt(m_fd.get(), pcm.first(total), at, &written);
    // A frame cut in two by a full disk is taken back, so the channels
    // never shift and the header's size stays a whole number of frames.
    const qint64 whole = written - written % WavFormat::BytesPerFrame;
    if (whole != written)
        ::ftruncate(m_fd.get(), off_t(at + whole));
    m_dataBytes += whole;

    AppendResult out;
    if (error == 0) {
        if (m_dataBytes - m_refreshedAt >= HeaderRefreshBytes) {
            if (m_saved) {
                out.result = keepOnDisk(&out.replaced);
                // A copy that failed is tried again a second later, not at
                // every block.
                if (!out.result.ok())
                    m_refreshedAt = m_dataBytes;
            }
            if (out.result.ok())
                out.result = refreshHeader();
        }
        if (out.result.ok() && m_dataBytes - m_syncedAt >= SyncBytes)
            out.result = sync();
    } else {
        out.result.error = error;
        // The header is rewritten in place (no new space needed), so the
        // file on disk is whole up to the last frame that fit.
        if (!m_failing) {
            refreshHeader();
            sync();
        }
    }
    const bool failing = !out.result.ok();
    out.changed = failing != m_failing;
    m_failing = failing;
    return out;
}

DiskResult TakeFile::refreshHeader()
{
    m_refreshedAt = m_dataBytes;
    return writeHeader(m_dataBytes);
}

DiskResult TakeFile::sync()
{
    m_syncedAt = m_dataBytes;
    return DiskResult {::fdatasync(m_fd.get()) == 0 ? 0 : errno};
}

int TakeFile::giveTakeName(TakeName name)
{
    const QString folder = QFileInfo(m_path).absolutePath();
    for (; name.serial < 100; ++name.serial) {
        const QString path = folder + QLatin1Char('/') + name.fileName();
        if (renameNoReplace(m_path, path)) {
            m_path = path;
            m_name = name;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void TakeFile::restamp(const QDateTime &stamp)
{
    if (m_saved || m_dataBytes > 0 || !m_fd)
        return;
    const QString folder = QFileInfo(m_path).absolutePath();
    TakeName name = m_name;
    name.started = stamp;
    for (name.serial = 1; name.serial < 100; ++name.serial) {
        const QString path = folder + QLatin1Char('/') + name.fileName();
        if (path == m_path)
            return;
        if (renameNoReplace(m_path, path)) {
            m_path = path;
            m_name = name;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

DiskResult TakeFile::placeAtTarget()
{
    const QByteArray target = native(m_target);
    if (renameNoReplace(m_path, m_target)) {
        m_path = m_target;
        return {};
    }
    if (errno != EEXIST)
        return DiskResult {errno};
    struct stat existing;
    struct stat mine;
    if (::stat(target.constData(), &existing) != 0)
        return DiskResult {errno};
    if (::fstat(m_fd.get(), &mine) != 0)
        return DiskResult {errno};
    // Both times come from the file system's clock; the take's was set by
    // its last write, a moment ago.
    const qint64 age = qint64(mine.st_mtime) - qint64(existing.st_mtime);
    if (!S_ISREG(existing.st_mode) || age >= SameDaySeconds) {
        // Last week's recording (or whatever is no wave file at all, which
        // the rename then refuses): replaced in one rename.
        if (::rename(native(m_path).constData(), target.constData()) != 0)
            return DiskResult {errno};
        m_path = m_target;
        return {};
    }
    for (int number = 2; number < 100; ++number) {
        const QString name = numberedFileName(m_target, number);
        if (renameNoReplace(m_path, name)) {
            m_path = name;
            m_keptBeside = m_target;
            return {};
        }
        if (errno != EEXIST)
            return DiskResult {errno};
    }
    return DiskResult {EEXIST};
}

DiskResult TakeFile::keepOnDisk(QString *replaced)
{
    struct stat onDisk;
    struct stat mine;
    if (::fstat(m_fd.get(), &mine) != 0)
        return DiskResult {errno};
    if (::stat(native(m_path).constData(), &onDisk) == 0 && onDisk.st_dev == mine.st_dev
        && onDisk.st_ino == mine.st_ino)
        return {};
    // The name now belongs to another file, or to none: the samples written
    // since would vanish with the last descriptor. Copy what the file holds
    // to a name of its own and go on there.
    const QString folder = QFileInfo(m_path).absolutePath();
    const qint64 size = WavFormat::HeaderSize + m_dataBytes;
    FileDescriptor fd;
    QString path;
    for (int number = 2; number < 100 && !fd; ++number) {
        path = numberedFileName(m_target, number);
        fd = openFile(native(path), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (!fd && errno != EEXIST)
            return DiskResult {errno};
    }
    if (!fd)
        return DiskResult {EEXIST};
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    int error = 0;
    for (qint64 at = 0; at < size && error == 0;) {
        const ssize_t n = ::pread(m_fd.get(), buffer.data(), size_t(qMin<qint64>(buffer.size(), size - at)), off_t(at));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        error = writeAllAt(fd.get(), QByteArrayView(buffer.constData(), n), at);
        at += n;
    }
    if (error == 0 && ::fsync(fd.get()) != 0)
        error = errno;
    if (error != 0) {
        fd.reset();
        ::unlink(native(path).constData());
        return DiskResult {error};
    }
    ::flock(fd.get(), LOCK_EX | LOCK_NB);
    // The copy is whole and synced; its name is made to last too, as far
    // as the folder allows (a failure here is no reason to lose the copy).
    (void)syncFolder(folder);
    m_fd = std::move(fd);
    if (replaced)
        *replaced = m_path;
    m_path = path;
    m_syncedAt = m_dataBytes;
    return {};
}

QString TakeFile::takeReplaced()
{
    QString out;
    out.swap(m_replaced);
    return out;
}

DiskResult TakeFile::save()
{
    DiskResult r = refreshHeader();
    if (r.ok() && ::fsync(m_fd.get()) != 0)
        r.error = errno;
    if (r.ok() && m_saved) {
        QString replaced;
        r = keepOnDisk(&replaced);
        if (!replaced.isEmpty())
            m_replaced = replaced;
    } else if (r.ok()) {
        r = placeAtTarget();
    }
    if (r.ok()) {
        // The file itself is synced: a folder that cannot be synced only
        // puts the new name at risk in a power cut, and the save stands.
        (void)syncFolder(QFileInfo(m_path).absolutePath());
        m_syncedAt = m_dataBytes;
        m_saved = true;
        m_savedBytes = m_dataBytes;
    }
    m_lastSaveFailed = !r.ok();
    return r;
}

void TakeFile::close()
{
    if (!m_fd)
        return;
    // What was saved must not vanish with a file that is no longer on disk.
    if (m_saved && !m_lastSaveFailed) {
        QString replaced;
        keepOnDisk(&replaced);
        if (!replaced.isEmpty())
            m_replaced = replaced;
    }
    if (m_lastSaveFailed) {
        refreshHeader();
        ::fsync(m_fd.get());
    } else if (!m_saved) {
        ::unlink(native(m_path).constData());
    } else if (m_dataBytes > m_savedBytes) {
        m_dataBytes = m_savedBytes;
        ::ftruncate(m_fd.get(), off_t(WavFormat::HeaderSize + m_dataBytes));
        refreshHeader();
        ::fsync(m_fd.get());
    }
    m_fd.reset();
}

} // namespace corvane
