/*
 * Turns takes left in a recording folder into visible wave files. recoverTakes lists hidden names
 * that TakeName::parse accepts and passes each to recoverOne, which locks, checks, trims, rewrites
 * the header, syncs and renames the file. recoverTakesLater runs the same walk as a disk-queue job
 * and posts a filtered list back through a Mailbox tied to the context object. Each result carries
 * an errno value: 0 when the take became a file or was removed, EINVAL when the file is not the
 * recorder's take.
 */
#include "takerecovery.h"

#include "diskqueue.h"
#include "posixfile.h"
#include "takefile.h"
#include "takename.h"
#include "wavformat.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

RecoveredTake recoverOne(const QDir &dir, const QString &fileName, const TakeName &name)
{
    RecoveredTake out;
    out.take = dir.filePath(fileName);
    const QByteArray path = QFile::encodeName(out.take);
    // O_NOFOLLOW makes a symbolic link with a take's name fail to open rather than be followed.
    const FileDescriptor file = openFile(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (!file) {
        out.error = errno;
        return out;
    }
    const int fd = file.get();
    const auto done = [&](int error) {
        out.error = error;
        return out;
    };
    // A recorder still writing it holds the lock.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return done(errno);
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return done(errno);
    if (!S_ISREG(st.st_mode))
        return done(EINVAL);

    QByteArray head(WavFormat::HeaderSize, Qt::Uninitialized);
    const ssize_t got = ::pread(fd, head.data(), size_t(head.size()), 0);
    if (got < WavFormat::HeaderSize || !isTakeHeader(head)) {
        // Killed between creating the file and writing its header: nothing
        // was recorded into it.
        if (st.st_size < WavFormat::HeaderSize) {
            ::unlink(path.constData());
            return done(0);
        }
        return done(EINVAL);
    }
    qint64 dataBytes = qint64(st.st_size) - WavFormat::HeaderSize;
    // A frame cut short by the crash is dropped: with 4 bytes per frame, 1003 data bytes keep
    // 1000.
    dataBytes -= dataBytes % WavFormat::BytesPerFrame;
    out.dataBytes = dataBytes;
    if (dataBytes == 0) {
        ::unlink(path.constData());
        return done(0);
    }
    // Cutting the file to whole frames first makes its length match the sizes the new header
    // states.
    if (::ftruncate(fd, off_t(WavFormat::HeaderSize + dataBytes)) != 0)
        return done(errno);
    const QByteArray header = wavHeader(dataBytes);
    if (const int error = writeAllAt(fd, header, 0))
        return done(error);
    if (::fsync(fd) != 0)
        return done(errno);
    // renameNoReplace fails with EEXIST while a name is taken, so attempts 2, 3 and on are tried;
    // any other error stops at once. After 999 taken names the result is EEXIST and the take stays
    // hidden.
    for (int attempt = 1; attempt < 1000; ++attempt) {
        const QString visible = dir.filePath(recoveredFileName(name.targetFileName, name.started, attempt));
        if (renameNoReplace(out.take, visible)) {
            out.file = visible;
            // The file is synced; the folder only keeps its new name.
            (void)syncFolder(dir.path());
            return done(0);
        }
        if (errno != EEXIST)
            return done(errno);
    }
    return done(EEXIST);
}

} // namespace

QList<RecoveredTake> recoverTakes(const QString &folder)
{
    QList<RecoveredTake> out;
    // An empty path would make QDir list the current directory.
    if (folder.isEmpty())
        return out;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QStringList {QStringLiteral(".*.take.wav")},
                                            QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &fileName : names) {
        const auto name = TakeName::parse(fileName);
        if (!name)
            continue;
        RecoveredTake take = recoverOne(dir, fileName, *name);
        if (take.error != EWOULDBLOCK)
            out << take;
    }
    return out;
}

void recoverTakesLater(const QString &folder, QObject *context,
                       std::function<void(const QList<RecoveredTake> &)> done)
{
    auto mailbox = std::make_shared<Mailbox>(context);
    // The context may go before the job runs: it detaches its mailbox then.
    QObject::connect(context, &QObject::destroyed, [mailbox] { mailbox->detach(); });
    diskqueue::post([folder, mailbox, done = std::move(done)] {
        // What became a wave file, and what could not (a read-only folder,
        // no permission, a full disk); not what is no recorder's take.
        QList<RecoveredTake> recovered;
        for (const RecoveredTake &t : recoverTakes(folder)) {
            // Error 0 without a file means an empty take was removed; EINVAL means the file is not
            // a recorder's take. Neither is reported.
            if (!t.file.isEmpty() || (t.error != 0 && t.error != EINVAL))
                recovered << t;
        }
        mailbox->post([done, recovered] { done(recovered); });
    });
}

} // namespace corvane
