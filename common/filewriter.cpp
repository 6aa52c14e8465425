#include "filewriter.h"

#include "fileerror.h"
#include "posixfile.h"

#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace corvane {

WriteResult WriteResult::failure(const QString &path, const QString &reason, int error)
{
    WriteResult result;
    result.m_ok = false;
    result.m_path = path;
    result.m_reason = reason;
    result.m_error = error;
    return result;
}

QString WriteResult::message() const
{
    if (m_ok)
        return {};
    return QStringLiteral("%1: %2").arg(m_path, m_reason);
}

namespace {

WriteResult failedWithError(const QString &path, int error)
{
    return WriteResult::failure(path, errorText(error), error);
}

QByteArray folderOf(const QByteArray &file)
{
    const qsizetype slash = file.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return file.left(slash);
}

// A hidden name beside `target` that says whose temporary file it is.
QByteArray temporaryName(const QByteArray &target)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const qsizetype slash = target.lastIndexOf('/');
    // Leave room for the dot and the suffix within a 255-byte file name.
    QByteArray name = target.left(slash + 1) + '.' + target.mid(slash + 1).left(200) + ".tmp-";
    for (int k = 0; k < 8; ++k)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return name;
}

FileDescriptor openTemporary(const QByteArray &target, QByteArray &temp, mode_t permissions)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporaryName(target);
        FileDescriptor fd = openFile(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                     permissions);
        if (fd)
            return fd;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    temp.clear();
    errno = error;
    return {};
}

bool exchange(const QByteArray &a, const QByteArray &b)
{
    return ::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0;
}

} // namespace

FileWriter::~FileWriter()
{
    discard();
}

void FileWriter::add(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode)
{
    const auto same = std::find_if(m_files.begin(), m_files.end(),
                                   [&path](const Staged &f) { return f.path == path; });
    if (same != m_files.end()) {
        same->bytes = bytes;
        same->mode = mode;
        return;
    }
    Staged file;
    file.path = path;
    file.bytes = bytes;
    file.mode = mode;
    m_files.push_back(std::move(file));
}

WriteResult FileWriter::commit()
{
    WriteResult result;
    for (Staged &file : m_files) {
        result = prepare(file);
        if (!result)
            break;
    }
    if (result)
        result = replaceAll();
    discard();
    m_files.clear();
    return result;
}

// Step 1 for one file: find the target, and write the content in full to
// a temporary file beside it.
WriteResult FileWriter::prepare(Staged &file)
{
    const QByteArray name = QFile::encodeName(file.path);
    if (name.isEmpty())
        return WriteResult::failure(file.path, QStringLiteral("no file name"));

    struct stat st {};
    if (::lstat(name.constData(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            char *resolved = ::realpath(name.constData(), nullptr);
            if (!resolved) {
                if (errno == ENOENT)
                    return WriteResult::failure(file.path, QStringLiteral("a symbolic link to a file that does not exist"));
                return failedWithError(file.path, errno);
            }
            file.target = resolved;
            std::free(resolved);
            if (::stat(file.target.constData(), &st) != 0)
                return failedWithError(file.path, errno);
        } else {
            file.target = name;
        }
        if (!S_ISREG(st.st_mode)) {
            return WriteResult::failure(file.path,
                                        QStringLiteral("not a regular file but %1; it was left alone")
                                            .arg(fileTypeText(st.st_mode)));
        }
        file.existed = true;
    } else if (errno == ENOENT) {
        file.target = name;
        file.existed = false;
    } else {
        return failedWithError(file.path, errno);
    }

    // A file whose permissions are set afterwards is created readable by
    // its owner only, so no one else can open it in between.
    const bool setPermissions = file.mode || file.existed;
    FileDescriptor fd = openTemporary(file.target, file.temp, setPermissions ? 0600 : 0666);
    if (!fd) {
        const int error = errno;
        if (error == ENOENT) {
            return WriteResult::failure(file.path,
                                        QStringLiteral("the folder %1 does not exist")
                                            .arg(QFile::decodeName(folderOf(file.target))),
                                        error);
        }
        return failedWithError(file.path, error);
    }

    if (file.existed && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        // Keep the owner when root writes a user's file, so the user can
        // still change it. Anyone else cannot give a file away: the new
        // file then belongs to the writer, as any editor's would.
        const bool ownerKept = ::fchown(fd.get(), st.st_uid, st.st_gid) == 0;
        Q_UNUSED(ownerKept);
    }
    if (setPermissions && ::fchmod(fd.get(), file.mode ? *file.mode : (st.st_mode & 07777)) != 0)
        return failedWithError(file.path, errno);
    if (const int error = writeAllAt(fd.get(), file.bytes, 0))
        return failedWithError(file.path, error);
    if (::fsync(fd.get()) != 0)
        return failedWithError(file.path, errno);
    if (const int error = fd.close())
        return failedWithError(file.path, error);
    return {};
}

// Step 2: every file is written; put them in place, or none.
WriteResult FileWriter::replaceAll()
{
    auto undo = [this](size_t count) {
        int lost = 0;
        for (size_t k = count; k-- > 0;) {
            Staged &file = m_files[k];
            switch (file.placed) {
            case Staged::Placed::Exchanged:
                if (!exchange(file.temp, file.target))
                    ++lost;
                break;
            case Staged::Placed::Created:
                if (::unlink(file.target.constData()) != 0)
                    ++lost;
                break;
            case Staged::Placed::ReplacedForGood:
                ++lost;
                break;
            case Staged::Placed::No:
                break;
            }
            file.placed = Staged::Placed::No;
        }
        return lost;
    };
    auto failAfter = [&](size_t count, WriteResult result) {
        const int lost = undo(count);
        if (lost > 0) {
            result.m_nothingChanged = false;
            result.m_reason += QStringLiteral("; %1 other file(s) already replaced could not be put back").arg(lost);
        }
        return result;
    };

    for (size_t k = 0; k < m_files.size(); ++k) {
        Staged &file = m_files[k];
        if (file.existed) {
            // The exchange keeps the old file under the temporary name, so
            // it can be put back should a later file fail.
            if (exchange(file.temp, file.target)) {
                file.placed = Staged::Placed::Exchanged;
                continue;
            }
            // File systems that cannot exchange (or a target that has just
            // gone) still get a rename, which replaces in one step.
            if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != ENOENT)
                return failAfter(k, failedWithError(file.path, errno));
        }
        if (::rename(file.temp.constData(), file.target.constData()) != 0)
            return failAfter(k, failedWithError(file.path, errno));
        file.placed = file.existed ? Staged::Placed::ReplacedForGood : Staged::Placed::Created;
        file.temp.clear();
    }

    QList<QByteArray> folders;
    for (const Staged &file : m_files) {
        const QByteArray folder = folderOf(file.target);
        if (!folders.contains(folder))
            folders.append(folder);
    }
    for (const QByteArray &folder : std::as_const(folders)) {
        if (const int error = syncFolder(folder)) {
            const auto first = std::find_if(m_files.begin(), m_files.end(), [&folder](const Staged &f) {
                return folderOf(f.target) == folder;
            });
            return failAfter(m_files.size(), failedWithError(first->path, error));
        }
    }
    return {};
}

// Removes every temporary file still there: new content after a failure,
// old content after an exchange.
void FileWriter::discard()
{
    for (Staged &file : m_files) {
        if (!file.temp.isEmpty())
            ::unlink(file.temp.constData());
        file.temp.clear();
    }
}

WriteResult writeFile(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode)
{
    FileWriter writer;
    writer.add(path, bytes, mode);
    return writer.commit();
}

} // namespace corvane
