/*
 * Finds the private runtime folder where a data folder's window and service meet, and names the
 * socket there after a hash of the data folder's path. It also checks who is on the other end of a
 * connection. runtimeFolder prefers a corvane folder inside an absolute XDG_RUNTIME_DIR that
 * itself passes the private-folder checks, and falls back to /tmp/corvane-UID.
 */
#include "runtimesocket.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane::handover {

namespace {

// A folder of this user's alone: made 0700 when missing, refused when it is
// a link, another user's, or open to others.
bool ownPrivateFolder(const QString &path, QString *error)
{
    const QByteArray name = QFile::encodeName(path);
    // An existing path is accepted here and checked below; any other mkdir failure ends with
    // errno's text.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // lstat, not stat, so a symbolic link is seen as itself and fails the folder test.
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *error = QStringLiteral("%1 is not a folder").arg(path);
        return false;
    }
    if (st.st_uid != ::getuid()) {
        *error = QStringLiteral("%1 belongs to another user").arg(path);
        return false;
    }
    // Any group or other bit refuses the folder: mode 0755 gives 055 here, and the error reads
    // mode 755.
    if ((st.st_mode & 077) != 0) {
        *error = QStringLiteral("%1 is open to other users (mode %2)").arg(path).arg(st.st_mode & 0777, 3, 8, QChar(u'0'));
        return false;
    }
    return true;
}

} // namespace

QString runtimeFolder(QString *error)
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base.clear();
    QString folder;
    if (!base.isEmpty()) {
        // The runtime folder itself must be the user's own too.
        QString baseError;
        // The base's own error is dropped; a failing base only means the /tmp fallback is used.
        if (ownPrivateFolder(base, &baseError))
            folder = base + QStringLiteral("/corvane");
    }
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp/corvane-%1").arg(::getuid());
    if (!ownPrivateFolder(folder, error))
        return {};
    return folder;
}

RuntimeSocket RuntimeSocket::forDataFolder(const QString &dataFolder)
{
    RuntimeSocket socket;
    const QString folder = runtimeFolder(&socket.error);
    if (folder.isEmpty())
        return socket;
    QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    // A folder that does not exist has no canonical path, so its cleaned absolute path is hashed
    // instead.
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QFileInfo(dataFolder).absoluteFilePath());
    // Only the first 20 hex digits of the SHA-256 are kept, giving a fixed-length socket name.
    const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(20);
    socket.path = folder + QStringLiteral("/folder-") + QString::fromLatin1(hash) + QStringLiteral(".socket");
    return socket;
}

bool peerIsSameUser(qintptr fd)
{
    struct ucred cred {};
    socklen_t length = sizeof cred;
    // A failed query or a short answer counts as another user, so the peer is refused.
    if (::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return false;
    return cred.uid == ::getuid();
}

} // namespace corvane::handover
